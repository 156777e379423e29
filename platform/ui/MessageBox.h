// The message box primitive: a prompt, a caption and the MB_* type bits
// (button set, icon, default button), answered with the ID* of the button
// chosen. Every box passes through ui::RunModal with kind "MessageBox", the
// prompt as text, the caption and the type bits as given, so tests answer
// it with a script.
//
// Program code does not call MessageBox directly: it calls AfxMessageBox
// (WinApp.h), which goes through the application's DoMessageBox, where the
// program decides the caption and the icon. UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

class QWidget;

// Button sets (the low four bits).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;

// Icons (bits 0xF0).
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Default button (bits 0xF00): the first button unless one of these.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Modality and placement; every box here is modal to the whole application.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows the box over pOwner's window (null: the safe owner below) and
// answers the button chosen; closing the box answers IDCANCEL, or IDOK for a
// box with only an OK button. While it shows, a wait cursor gives way to the
// arrow.
int MessageBox(QWidget* pOwner, const QString& text, const QString& caption, UINT nType);

// The window a box or dialog should belong to: parent's window when given,
// else the active modal dialog, else the active window, else the
// application's main window; null when there is none.
QWidget* AfxGetSafeOwner(QWidget* parent = nullptr);
