// CSchemaPropertyPage: the "General" page of the schema properties sheet,
// its first page in every showing. Up to six label and value rows about
// the selected node: the connection's facts for the root, the qualified
// name, type, catalog, schema and remarks of a database object, the name
// and type facts of a column or parameter, or the name of a folder. The
// values are read-only texts that can be selected and copied. The sheet
// fills it (Fill) each time it is prepared; the value of the first row also
// begins the sheet's caption. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/PropertySheet.h"

#include <QPointer>
#include <QString>

#include <array>

class CSchemaColumnInfo;
class CSchemaObjectInfo;
class CSchemaView;
class QLabel;
class QLineEdit;

constexpr int kGeneralPageRows = 6;

class CSchemaPropertyPage : public CPropertyPage
{
public:
    CSchemaPropertyPage();

    // Sets the rows for a node of nKind; pObject is the object, or for a
    // column kind the column's table or procedure; pColumn the column.
    void Fill(CSchemaView* pView, int nKind, const CSchemaObjectInfo* pObject,
              const CSchemaColumnInfo* pColumn);

    // What a row shows (row 0 to 5); empty texts for a hidden row.
    QString GetLabelText(int nRow) const;
    QString GetValueText(int nRow) const;
    bool IsRowShown(int nRow) const;

protected:
    void CreateControls(QWidget* pWnd) override;

private:
    // Hides both controls, then sets and shows them when both texts are
    // given.
    void ShowLabelValuePair(int nRow, const QString* label, const QString* value);
    void SetLabelValuePair(int nRow, const QString& label, const QString& value);

    std::array<QPointer<QLabel>, kGeneralPageRows> m_labels;
    std::array<QPointer<QLineEdit>, kGeneralPageRows> m_values;
};

// The qualified name an object shows as its name: the schema (when it has
// one), the schema separator and the name, each in the window's quotes; on
// MySQL a name given with its database is shown as database and name.
struct ExplorerFacts;
QString SchemaObjectDisplayName(const ExplorerFacts& facts, const CSchemaObjectInfo& object);
