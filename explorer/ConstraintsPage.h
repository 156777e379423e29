// CConstraintsPage: the "Constraints" page of the schema properties sheet,
// for tables and objects like them (views have none). A name selector of
// the table's constraints in the provider's order, each with whether it is
// deferrable, the chosen one's type as the provider names it, and for a
// check constraint its expression. Read from the provider's table
// constraints rowset and, when there are constraints, its check
// constraints rowset, when the page is first opened in a showing. A
// provider that offers no table constraints gets its error shown; one that
// offers no check constraints shows "<Provider not capable>" as every check
// constraint's expression. UI thread only; see CSchemaListPage.
#pragma once

#include "explorer/SchemaListPage.h"

#include <QPlainTextEdit>

#include <list>
#include <map>

class QLabel;

// One constraint as the page shows it.
struct ConstraintInfo
{
    QString strConstraintName; // the name as stored, which the expression is looked up by
    QString strName;           // the name and its deferrability, as listed
    QString strType;
};

class CConstraintsPage : public CSchemaListPage
{
public:
    CConstraintsPage();

    void ClearData();

    // The chosen constraint's expression.
    QString m_strExpression;
    QString GetTypeText() const;
    QString GetExpressionText() const;

protected:
    void CreateControls(QWidget* pWnd) override;
    BOOL OnInitDialog() override;
    void OnSelChangeName() override { OnSelChangeConstraint(); }

private:
    void LoadConstraints();
    BOOL LoadCheckClauses();
    BOOL FillConstraintCombo();
    void OnSelChangeConstraint();

    std::list<ConstraintInfo> m_constraints;
    // Expressions by catalog + "." + schema + "." + constraint name.
    std::map<QString, QString> m_checkClauses;
    QPointer<QLabel> m_stType;
    QPointer<QPlainTextEdit> m_wndExpression;
};
