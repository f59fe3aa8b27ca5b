/*
 * Joins the cloud controller to the pane's window: ticks arriving at the pane go to the
 * controller, which works through this object as its host.
 */
#include "app/cloud/ui/CloudPaneWindow.h"

#include "app/cloud/ui/CloudSelectionDlg.h"

namespace Tresora::UI {

CloudPaneWindow::CloudPaneWindow(wxWindow* pane, TreePaneController& controller,
                                 TreePaneHost& host)
    : m_pane(pane),
      m_timer(pane, kCloudTimerId),
      m_controller(std::make_unique<CloudPaneController>(controller, host, *this)) {
    pane->Bind(wxEVT_TIMER, &CloudPaneWindow::OnTimer, this, kCloudTimerId);
}

// The handler is unbound before the controller goes, so a tick still queued cannot reach a deleted
// controller. The pane must outlive this object.
CloudPaneWindow::~CloudPaneWindow() {
    m_timer.Stop();
    m_pane->Unbind(wxEVT_TIMER, &CloudPaneWindow::OnTimer, this, kCloudTimerId);
    m_controller.reset();
}

bool CloudPaneWindow::ChooseProviders(std::array<bool, 4>& chosen) {
    CloudSelectionDlg dlg(m_pane);
    if (dlg.ShowModal() != wxID_OK) return false;
    // The array goes by provider index, not by the buttons' order on screen.
    chosen = {dlg.dropBox, dlg.googleDrive, dlg.oneDrive, dlg.dropBoxBusiness};
    return true;
}

std::unique_ptr<TreePaneCloud> MakeCloudPaneWindow(wxWindow* pane, TreePaneController& controller,
                                                   TreePaneHost& host) {
    return std::make_unique<CloudPaneWindow>(pane, controller, host);
}

}  // namespace Tresora::UI
