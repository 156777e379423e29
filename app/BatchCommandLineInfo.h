// CBatchCommandLineInfo: the program's command line read into switches and
// their values, for batch mode and for the shell's way to open a file.
//
// An argument that begins with '-' is a switch (its name is the rest, case
// kept); here '/' begins every absolute path, so it never starts a switch.
// A plain argument is the value of the switch before it, when that switch
// has none yet; a switch given without a value holds kNoValueMarker. The
// first plain argument of a command line without switches is the file the
// shell asks to open.
//
// A switch given twice keeps the later value (-c then -C too), and of two
// plain file names without switches the first is opened. The program
// refuses only what would make a run drop what was asked for and still
// report success: beside a batch switch, an unknown switch, a plain
// argument that is no switch's value (-e a.sql b.sql would run a.sql
// alone), and -i or -o in a run of -e, whose output would never be written
// (CheckSwitchUse). A command line without a batch switch that is not a lone
// file name gets the usage text alone.
// -f wins over -e and -i, and the output switches are ignored without -i, as
// in a run that only opens windows. Every switch but -c, -f and -e is known
// in lower case only; the same letters in upper case (-I, -O, -NF...) take
// their value and are not read. -g and -t in a run that does not execute
// are ignored. A flag's value that is no number would read as off: batch
// mode refuses it where the switch counts (FlagValueRefusal) and ignores it
// where the switch does not.
//
// One object lives for one parse on the user-interface thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The value of a switch given without one.
inline constexpr char kNoValueMarker[] = "{A1DC2D6B-AFBC-4769-8A33-97C1D437DC4B}";

class CBatchCommandLineInfo
{
public:
    // What the shell asked for, as far as the command line tells it.
    enum ShellCommand
    {
        FileNew,  // nothing to open: the start-up item
        FileOpen, // a lone file name
        FileNothing
    };

    // Reads the arguments after the program name.
    void ParseCommandLine(const QStringList& arguments);
    // One argument; bFlag when it is a switch (param without its '-').
    void ParseParam(const QString& param, bool bFlag, bool bLast);

    // The switch is present (with or without a value).
    bool Has(const QString& name) const { return m_switches.contains(name); }
    // The switch's value, kNoValueMarker when it has none, empty when absent.
    QString Value(const QString& name) const { return m_switches.value(name); }
    // The value of the first of the names present.
    QString ValueOf(const QString& name, const QString& otherName) const;

    // Any one-letter switch of "cCfFeEiokdqgt" is present ("nf" is not one).
    bool IsBatchSwitchPresent() const;
    // The command line runs its files (-e or -i, without -f, which wins):
    // a run that ends by itself, not a start a user works in.
    bool RunsFiles() const;
    // The reason a batch run cannot be run as written, as the prefix of the
    // usage text; empty when it can, and without a batch switch. Checks do not
    // depend on files or on the output format (batch mode checks those).
    QString CheckSwitchUse() const;
    // For the flag switch name ("nf", "q" or "t") given with a value that is
    // no number: the reason, as the prefix of the usage text; else empty.
    QString FlagValueRefusal(const char* name) const;

    QHash<QString, QString> m_switches;
    QString m_strPendingSwitch;
    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;         // the first plain argument that is no value
    QStringList m_unknownSwitches; // in the order given
    QStringList m_plainArguments;  // the plain arguments that are no switch's value
};

// The command line as the program reads it: each argument as Qt decoded it
// (from the locale's encoding), but a connection string's (-c, -C) that is
// not valid UTF-8 keeps each byte that is not as a lone surrogate
// (U+DC80..U+DCFF) in place of the replacement character Qt writes: that
// character would name another file (SQLite makes a database of that name),
// while a lone surrogate is text no driver can be handed, which the
// connection refuses naming its key. arguments and argv hold the same
// arguments, the program's name first.
QStringList ReadCommandLine(const QStringList& arguments, int argc, const char* const* argv);

// True when a value stands for "given": no value, or a number above 0. A
// value that is no number at all gives false and sets bad.
bool IsFlagSwitchOn(const QString& value, bool* bad = nullptr);

// The pieces of text that are followed by "|", trimmed, without empty ones
// and without the no-value marker (compared ignoring case). A piece after
// the last "|" is not taken; callers append one.
void SplitFileList(QStringList& files, const QString& text);
