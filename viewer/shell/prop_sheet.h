// CKDXPropSheet: the control sheet of the control bar, a property sheet in
// the bar with three page slots: 0 the camera page, 1 the data-save page and
// 2 the file-viewer page. The bar also makes the detail page, an empty page
// of its template that is never a page of the sheet; a page told it is
// active counts it. Alt+P typed anywhere in the sheet opens the main
// window's special settings.
#pragma once

#include <QString>

#include "viewer/camera/camera_page.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_viewer_page.h"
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

// The detail page (174); the camera page (103) is the camera window's, the
// data-save (108) and file-viewer (105) pages the playback's.
class CKDXPropDetail : public CKDXPlaceholderPage {
    Q_OBJECT
public:
    CKDXPropDetail() : CKDXPlaceholderPage(174) {}
};

class CKDXPropSheet : public kdx::viewer::PropertySheet {
    Q_OBJECT
public:
    enum Slot : int { kCameraPage = 0, kDataSavePage = 1, kFileViewerPage = 2 };

    CKDXPropSheet(const QString& caption, QWidget* parent, int firstPage = 0);
    const QString& Caption() const { return caption_; }
    int FirstPage() const { return firstPage_; }

    // A key typed with Alt in the sheet: 'P' and 'p' post the main window's
    // special-settings command; 'A', 'a' and Backspace do nothing. True
    // when the key is consumed.
    bool PreTranslateMessage(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString caption_;
    int firstPage_;
};
