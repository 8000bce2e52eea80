// CKDXPropSheet: the control sheet of the control bar, a property sheet in
// the bar with three page slots: 0 the camera page, 1 the data-save page and
// 2 the file-viewer page. The bar also makes the detail page, which is never
// a page of the sheet. Until the pages themselves exist each slot holds an
// empty page of the slot's template; a page told it is active counts it, so
// a refresh (re-activating the active page) can be seen.
#pragma once

#include <QString>

#include "viewer/camera/camera_page.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/shell/kit_property_sheet.h"

// An empty page standing in a slot of the control sheet.
class CKDXPlaceholderPage : public kdx::viewer::PropertyPage {
    Q_OBJECT
public:
    CKDXPlaceholderPage(int templateId, QWidget* parent = nullptr);
    int TemplateId() const { return templateId_; }
    bool OnSetActive() override;
    int Activations() const { return activations_; }

private:
    int templateId_;
    int activations_ = 0;
};

// The detail page (174) and the file-viewer page (105); the camera page
// (103) is the camera window's, the data-save page (108) the playback's.
class CKDXPropDetail : public CKDXPlaceholderPage {
    Q_OBJECT
public:
    CKDXPropDetail() : CKDXPlaceholderPage(174) {}
};
class CKDXPropFileOpen : public CKDXPlaceholderPage {
    Q_OBJECT
public:
    CKDXPropFileOpen() : CKDXPlaceholderPage(105) {}
    // Re-reads the active viewer window's file information.
    void UpdateFileInfo() { ++fileInfoUpdates_; }
    int FileInfoUpdates() const { return fileInfoUpdates_; }

private:
    int fileInfoUpdates_ = 0;
};

class CKDXPropSheet : public kdx::viewer::PropertySheet {
    Q_OBJECT
public:
    enum Slot : int { kCameraPage = 0, kDataSavePage = 1, kFileViewerPage = 2 };

    CKDXPropSheet(const QString& caption, QWidget* parent, int firstPage = 0);
    const QString& Caption() const { return caption_; }
    int FirstPage() const { return firstPage_; }

private:
    QString caption_;
    int firstPage_;
};
