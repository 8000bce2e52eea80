/*
 * Builds three small dialogs in code: a one-check-box setting, the version box and a list of
 * cameras. The widgets are children of their dialog, so Qt deletes them with it, and those that
 * matter later carry an object name by which they can be found. The setup dialog takes over its
 * new value only on OK; the other two just show information and are filled once, in their
 * constructors.
 */
#include "viewer/shell/shell_dialogs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/device_info.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/window_title_width.h"

namespace kdx::viewer {

namespace {

// The buttons end the dialog through accept() and reject(). accept() is virtual, so OK in the
// setup dialog runs the override that stores the check box.
void AddOkCancel(QDialog* dialog, QVBoxLayout* layout, bool cancel) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QString::number(IDOK));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    if (!cancel) return;
    auto* no = new QPushButton(QStringLiteral("Cancel"), dialog);
    no->setObjectName(QString::number(IDCANCEL));
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(no);
}

// The list is made as wide as its longest line, so each camera's line
// reads whole without scrolling.
void FitWidthToLines(QPlainTextEdit& list) {
    const QFontMetrics metrics(list.document()->defaultFont());
    int widest = 0;
    for (const QString& line : list.toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The document margin is a real number; rounding it up keeps the width from falling short by a
    // fraction of a pixel.
    const int margin = static_cast<int>(std::ceil(list.document()->documentMargin()));
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // Margin and frame count twice, for the left and right sides. With a widest line of 300,
    // margin 4, frame 1, cursor 1 and scroll bar 16 the minimum is 300 + 8 + 2 + 1 + 16 = 327
    // pixels. Room for the scroll bar is kept even when none is shown, so a vertical one does not
    // take it from the text.
    list.setMinimumWidth(widest + 2 * margin + 2 * list.frameWidth() + list.cursorWidth() + scrollBar);
}

}  // namespace

CKDXSpecialSetupDlg::CKDXSpecialSetupDlg(int triggerSymbolOnAvi, QWidget* parent)
    : QDialog(parent), value_(triggerSymbolOnAvi) {
    setObjectName(QStringLiteral("183"));
    setWindowTitle(QStringLiteral("Special Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* check = new QCheckBox(QStringLiteral("Embed \"Trigger symbol\" on AVI file."), this);
    check->setObjectName(QStringLiteral("1107"));
    check->setChecked(value_ != 0);
    layout->addWidget(check);
    layout->addWidget(new QLabel(QStringLiteral("The trigger symbol is 5 x 5 black or white pixels in the upper-left "
                                                "corner of the image (white: the trigger frame)."),
                                 this));
    AddOkCancel(this, layout, true);
}

void CKDXSpecialSetupDlg::accept() {
    // Cancel does not come through here, so value_ then keeps what the constructor was given, say
    // 5, while OK with the box checked makes it 1.
    if (auto* check = findChild<QCheckBox*>(QStringLiteral("1107"))) value_ = check->isChecked() ? 1 : 0;
    QDialog::accept();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About KDX"));
    auto* layout = new QVBoxLayout(this);
    auto* version = new QLabel(QStringLiteral("KDX Version " KDX_VERSION_TEXT), this);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version);
    AddOkCancel(this, layout, false);
}

void CAboutDlg::showEvent(QShowEvent* event) {
    ShowTitleWhole(*this);
    QDialog::showEvent(event);
}

CKDXDeviceInfoDlg::CKDXDeviceInfoDlg(int count, const std::function<CZvcDataFromCamera*(int)>& cameraOf,
                                     uint32_t deviceType, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("176"));
    setWindowTitle(QStringLiteral("Device Information"));
    auto* layout = new QVBoxLayout(this);
    auto* connection = new QLabel(this);
    connection->setObjectName(QStringLiteral("1102"));
    layout->addWidget(connection);
    auto* list = new QPlainTextEdit(this);
    list->setObjectName(QStringLiteral("1041"));
    list->setReadOnly(true);
    // One line per camera, never broken inside a value.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    AddOkCancel(this, layout, false);

    // Cameras are numbered from 1, and cameraOf is not called at all for a count of 0 or less. The
    // first camera's interface type serves for the connection text and for every line of the list;
    // without a camera it is 0.
    CZvcDataFromCamera* first = count > 0 ? cameraOf(1) : nullptr;
    const int interfaceType = first ? first->GetInterfaceType() : 0;
    connection->setText(QString::fromStdString(ConnectionText(deviceType, interfaceType)));
    if (!first) {
        list->clear();
        list->setEnabled(false);
        return;
    }
    std::string text;
    for (int n = 1; n <= count; ++n) {
        CZvcDataFromCamera* camera = cameraOf(n);
        // A gap ends the list: with a count of 4 and no camera 3, only cameras 1 and 2 are shown.
        if (!camera) break;
        // The name field is 64 characters; the buffer has room for its end.
        char name[256] = {};
        camera->GetDeviceName(name);
        // Ends the text even if the call filled the whole buffer, since the name is passed on as a
        // C string.
        name[sizeof(name) - 1] = '\0';
        std::optional<uint32_t> id;
        // The id is read only when the command succeeds. Otherwise the optional stays empty, which
        // lets DeviceInfoLine tell "no id" from an id of 0.
        if (camera->ExtraCommand(29)) id = static_cast<uint32_t>(camera->GetCameraParamsEx().CameraId);
        // No separator is added between cameras, so each line has to bring its own line break.
        text += DeviceInfoLine(n, name, camera->GetCameraParams().DeviceVersion, interfaceType, id);
    }
    list->setPlainText(QString::fromStdString(text));
    // Measures the text the list holds now, so it has to come after setPlainText.
    FitWidthToLines(*list);
}

}  // namespace kdx::viewer
