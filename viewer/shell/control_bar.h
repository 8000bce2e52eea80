// CKDXControlBar: the dock of the playback controls and the control sheet.
// The active window binds its recording here; until the bar's controls are
// built it keeps what it is given (the bound recording, the mode, the
// current frame, the play area, the active page and the frame boxes) and
// hands it back.
#pragma once

#include <array>

#include <QDockWidget>

class CZvcData;

class CKDXControlBar : public QDockWidget {
    Q_OBJECT
public:
    // Frame boxes.
    static constexpr int kCurrentFrameBox = 1069;
    static constexpr int kFirstFrameBox = 1076;
    static constexpr int kLastFrameBox = 1077;

    explicit CKDXControlBar(QWidget* parent = nullptr);

    // After creation; until then enabling and drawing do nothing.
    void InitControls();
    bool IsInitialised() const { return initialised_; }

    // Sheet page 0, 1 or 2; 3 re-activates the active page.
    void SetActivePage(int page);
    int GetActivePage() const { return activePage_; }

    // Binds a recording (null unbinds: mode 0).
    int SetData(CZvcData* data, int flag);
    CZvcData* GetData() const { return data_; }
    int GetDataFlag() const { return dataFlag_; }

    // 0 no recording, 1 camera window, 2 camera window with automatic
    // download, 3 viewer or graph window.
    void SetMode(int mode);
    int GetMode() const { return mode_; }

    void SetCurrentFrame(int frame);
    int GetCurrentFrame() const { return currentFrame_; }

    // The stored play area; a current of -1 keeps the stored one. 1 in
    // mode 2, else 0.
    int SetPlayArea(int start, int end, int current);
    void GetPlayArea(int* start, int* end, int* current) const;

    // Frame boxes 1069, 1076 and 1077; another id is ignored.
    void SetEditNumber(int id, int value);
    int GetEditNumber(int id) const;
    void SetEditRange(int id, int upper, int lower);

private:
    struct FrameBox {
        int value = 0;
        int lower = 0;
        int upper = 0;
    };
    FrameBox* Box(int id);
    const FrameBox* Box(int id) const;

    bool initialised_ = false;
    int activePage_ = 0;
    CZvcData* data_ = nullptr;
    int dataFlag_ = 0;
    int mode_ = 0;
    int currentFrame_ = 0;
    int areaStart_ = 0;
    int areaEnd_ = 0;
    int areaCurrent_ = 0;
    std::array<FrameBox, 3> boxes_{};
};
