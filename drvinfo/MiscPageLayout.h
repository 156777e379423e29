// The layout both Miscellaneous pages share: texts beside their labels and
// groups of read-only check boxes under a label, each control remembered
// with the field it shows.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLabel;
class QWidget;

struct MiscPageLayout
{
    QWidget* page;
    QFormLayout* form;
    std::vector<std::pair<QLabel*, const QString*>>& texts;
    std::vector<std::pair<QCheckBox*, const bool*>>& flags;

    void Text(const char* label, const QString& field);
    void Flags(const char* label, const std::vector<std::pair<const char*, const bool*>>& boxes);
};
