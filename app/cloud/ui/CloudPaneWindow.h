#pragma once
// The cloud side of the tree pane's window: the pane's one-second cloud timer (id 1209) and
// the provider dialog, around the cloud controller. The program hands it to the pane
// (MakeCloudPaneWindow as the pane's TreePaneCloudMaker).
#include <wx/timer.h>

#include <memory>

#include "app/cloud/CloudPane.h"
#include "app/library/TreePaneController.h"

namespace Tresora::UI {

class CloudPaneWindow : public CloudPaneHost, public TreePaneCloud {
public:
    // pane: the window that owns the timer and the dialog.
    CloudPaneWindow(wxWindow* pane, TreePaneController& controller, TreePaneHost& host);
    ~CloudPaneWindow() override;

    CloudPaneController& Controller() { return *m_controller; }
    bool TimerRunning() const { return m_timer.IsRunning(); }

    // TreePaneCloud.
    void StartCloudWatchers() override { m_controller->StartCloudWatchers(); }
    bool IsBusy() const override { return m_controller->IsBusy(); }
    void RefreshCloudFolders(bool existingOnly) override {
        m_controller->RefreshCloudFolders(existingOnly);
    }
    void OnCloudProviders() override { m_controller->OnCloudProviders(); }

    void StartCloudTimer() override { m_timer.Start(kCloudTimerMs); }
    void StopCloudTimer() override { m_timer.Stop(); }
    bool ChooseProviders(std::array<bool, 4>& chosen) override;

private:
    void OnTimer(wxTimerEvent&) { m_controller->OnCloudTimer(); }

    wxWindow* m_pane;
    wxTimer m_timer;
    std::unique_ptr<CloudPaneController> m_controller;
};

std::unique_ptr<TreePaneCloud> MakeCloudPaneWindow(wxWindow* pane, TreePaneController& controller,
                                                   TreePaneHost& host);

}  // namespace Tresora::UI
