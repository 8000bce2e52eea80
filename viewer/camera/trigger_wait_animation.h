// The trigger-waiting animation (template 305): a small tool window that
// plays a looping hourglass while an armed recording waits for its trigger.
// The hourglass frames are drawn here (64 x 64 pixels each) and shown
// scaled by the zoom rate; the program carries no video resource for it.
#pragma once

#include <functional>

#include <QTimer>
#include <QWidget>

#include "viewer/camera/trigger_wait_animation_logic.h"

struct KdxSettings;

namespace kdx::viewer {

class CKDXAnimationDlg : public QWidget {
public:
    static constexpr int kTemplateId = 305;
    static constexpr int kPictureSize = 64;
    static constexpr int kFrameCount = 16;
    static constexpr int kFrameMs = 100;

    struct Services {
        std::function<KdxSettings()> getSettings;
        std::function<void(const KdxSettings&)> setSettings;
        // The main window's frame in screen coordinates.
        std::function<RECT()> mainWindowRect;
    };

    explicit CKDXAnimationDlg(Services services);
    ~CKDXAnimationDlg() override;

    // Sizes and places the window and starts the animation.
    void OnInitDialog();
    void SetZoomRate(int percent);
    // Plays again when the animation stopped; 0 when that fails, else 1.
    int RestartIfStopped();
    // Stops the animation, remembers a moved window's place, hides it.
    void DestroyWindow();
    // Stores a moved window's position in the settings.
    void SavePosition();

    const TriggerWaitAnimationLogic& Logic() const { return logic_; }
    // The picture's size on screen.
    QSize DestinationSize() const { return QSize(logic_.Scaled(kPictureSize), logic_.Scaled(kPictureSize)); }
    int CurrentFrame() const { return frame_; }
    bool IsAnimating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Step();

    Services services_;
    TriggerWaitAnimationLogic logic_;
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace kdx::viewer
