// The main frame as the connection-string dialog's sources: its ODBC driver
// items, the data link file chooser and loader, the ADO version it shows,
// and the Tools commands of the dialog's drop-down, which run as the main
// frame's own commands.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "common/ConnectionStrings.h"
#include "dialogs/ConnectConnectionStringDlg.h"

class CMainFrameStringSources final : public CConnectionStringSources
{
public:
    explicit CMainFrameStringSources(CMainFrame& frame) : m_frame(frame) {}

    bool IsOdbcProviderAvailable() const override { return m_frame.IsOdbcProviderAvailable(); }
    std::map<int, QString> GetOdbcDriverItems() const override { return m_frame.m_newQueryDrivers; }
    QString GetOdbcDriverConnectionString(UINT nID) override
    {
        QString text;
        m_frame.GetOdbcDriverConnectionString(text, nID);
        return text;
    }
    QString ChooseDataLinkFile() override { return m_frame.ChooseDataLinkFile(); }
    HRESULT LoadDataLinkFile(const QString& path, QString& connectionString) override
    {
        return ::LoadDataLinkFile(path, connectionString);
    }
    bool AdjustDb2ConnectionString(QString& connectionString) override
    {
        return BlankDb2DsnAndAlias(connectionString);
    }
    QString GetAdoVersion() const override { return m_frame.GetAdoVersion(); }
    void SetAdoVersion(const QString& version) override { m_frame.SetAdoVersion(version); }
    void RouteCommand(UINT nID) override { m_frame.Commands().Execute(nID); }

private:
    CMainFrame& m_frame;
};

CConnectionStringSources* CMainFrame::GetConnectionStringSources()
{
    if (!m_pStringSources)
        m_pStringSources = std::make_shared<CMainFrameStringSources>(*this);
    return m_pStringSources.get();
}
