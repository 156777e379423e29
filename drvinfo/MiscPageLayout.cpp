/*
 * Builds form rows for a page and appends each control, paired with its field's address, to the
 * caller's lists for later refreshing.
 */
#include "drvinfo/MiscPageLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

void MiscPageLayout::Text(const char* label, const QString& field)
{
    auto* value = new QLabel(page);
    // Keeps text that looks like markup from being rendered as rich text.
    value->setTextFormat(Qt::PlainText);
    form->addRow(QString::fromLatin1(label), value);
    texts.emplace_back(value, &field);
}

void MiscPageLayout::Flags(const char* label,
                           const std::vector<std::pair<const char*, const bool*>>& boxes)
{
    auto* group = new QWidget(page);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const auto& [text, field] : boxes)
    {
        auto* box = new QCheckBox(QString::fromLatin1(text), group);
        // The box ignores mouse and keyboard yet stays enabled, so it is not greyed out.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // Four boxes per row: index 6 lands in row 1, column 2.
        grid->addWidget(box, index / 4, index % 4);
        flags.emplace_back(box, field);
        ++index;
    }
    form->addRow(QString::fromLatin1(label), group);
}
