/*
 * Lays out the controls common to the export dialogs in a grid and connects them to the caller's
 * callbacks. It keeps no state: the dialog owns the widgets and the timer through Qt parenting,
 * and the returned struct only lends pointers to them. The caller fills the list, adds its own
 * groups to the grid and starts the timer when it is ready.
 */
#include "viewer/analog/export_dlg_frame.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {

ExportDlgFrame BuildExportDlgFrame(QDialog& dialog, const ExportDlgFrameIds& ids, const char* listLabel, int isoType,
                                   std::function<void()> onSelChange, std::function<void()> enableControls,
                                   std::function<void(int)> onSheetType, std::function<void()> onExport,
                                   std::function<bool()> busy) {
    ExportDlgFrame f{};
    f.layout = new QGridLayout(&dialog);

    f.layout->addWidget(SetControlId(new QLabel(QString::fromLatin1(listLabel), &dialog), ids.listLabel), 0, 0);
    f.list = SetControlId(new QListWidget(&dialog), ids.list);
    f.layout->addWidget(f.list, 1, 0, 3, 1);
    // Filling the list or setting its row in code also emits this signal, so the caller has to
    // block it or ignore early calls.
    QObject::connect(f.list, &QListWidget::currentRowChanged, &dialog, std::move(onSelChange));

    auto* range = new QGroupBox(QStringLiteral("Output frame range"), &dialog);
    auto* rangeLayout = new QVBoxLayout(range);
    f.rangeBar = new CKDXFrameRangeBar(range);
    f.rangeBar->enableControls = std::move(enableControls);
    rangeLayout->addWidget(f.rangeBar);
    f.layout->addWidget(range, 0, 1, 1, 2);

    auto* sheet = new QGroupBox(QStringLiteral("CSV Data sheet type"), &dialog);
    auto* sheetLayout = new QVBoxLayout(sheet);
    const std::pair<int, const char*> radios[] = {
        {ids.typeA, "Type A"}, {ids.typeB, "Type B"}, {ids.typeIso, "sheet type for TEMA"}};
    for (const auto& [id, text] : radios) {
        auto* radio = SetControlId(new QRadioButton(QString::fromLatin1(text), sheet), id);
        sheetLayout->addWidget(radio);
        // Maps the control id to the caller's sheet number. The lambda copies it, as it runs long
        // after this loop has ended.
        const int type = id == ids.typeA ? 0 : id == ids.typeB ? 1 : isoType;
        // The clicked signal does not fire on setChecked, so a dialog can re-mark the radios from
        // its state without calling onSheetType again.
        QObject::connect(radio, &QRadioButton::clicked, &dialog, [onSheetType, type] { onSheetType(type); });
    }
    f.layout->addWidget(sheet, 1, 1);

    auto* exportButton = SetControlId(new QPushButton(QStringLiteral("Export"), &dialog), ids.exportButton);
    // Id 1 is how a dialog finds this button again to disable it during an export.
    auto* close = SetControlId(new QPushButton(QStringLiteral("Close"), &dialog), 1);
    f.layout->addWidget(exportButton, 1, 2);
    f.layout->addWidget(close, 2, 2);
    QObject::connect(exportButton, &QPushButton::clicked, &dialog, std::move(onExport));
    QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog, busy = std::move(busy)] {
        if (!busy()) dialog.accept();
    });

    // Only prepared here; ticks begin when the caller starts it.
    f.timer = new QTimer(&dialog);
    f.timer->setInterval(1000);
    QObject::connect(f.timer, &QTimer::timeout, &dialog, [bar = f.rangeBar] { bar->OnTimer(); });
    return f;
}

}  // namespace kdx::viewer
