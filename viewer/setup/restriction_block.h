// The record-rate restriction block of the PCI and PCI2 General pages: at
// 3000 frames/s and above these cameras may record only for a limited time.
// The check box switches the restriction on or off; while it is on for one
// camera at such a rate, the remaining time is counted down on screen every
// 100 ms by the page's timer 1.
#pragma once

#include <memory>

#include <QWidget>

#include "platform/win_types.h"

class QCheckBox;
class QLabel;
class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXPropCameraSetup;
class TimerService;

class RestrictionBlock : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        kEnable = 1105,
        kUsableTime = 1106,
    };
    static constexpr UINT kCountdownTimer = 1;
    static constexpr UINT kCountdownMs = 100;
    // From this record rate on the recording time is limited.
    static constexpr int kRestrictedRate = 3000;

    explicit RestrictionBlock(CKDXPropCameraSetup& page, QWidget* parent = nullptr);
    ~RestrictionBlock() override;
    // Shows the camera's restriction: ticked when it is on; for one camera
    // the countdown runs at a restricted rate, else "No Limit"; for all
    // cameras the box is free and the time hidden.
    void Init(CZvcDataFromCamera* camera, int cameraNo);

private:
    void OnEnable(bool ticked);
    void StartCountdown();
    void StopCountdown();
    void ShowRestTime();

    CKDXPropCameraSetup& page_;
    // The page's own window timers unless the sheet's owner hands some.
    std::unique_ptr<TimerService> ownTimers_;
    TimerService* timers_;
    QCheckBox* enable_;
    QLabel* usableTime_;
};

}  // namespace kdx::viewer
