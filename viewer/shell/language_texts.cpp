#include "viewer/shell/language_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <span>

#include "platform/locale.h"

namespace kdx::viewer {
namespace {

// A control's text: by control id, or, for a label the template gives no id,
// by its English text (id 0).
struct ControlText {
    int id;
    const char* english;
    const char* french;
};

struct TemplateTexts {
    int templateId;
    const char* title;  // null: the title stays
    std::span<const ControlText> controls;
};

struct CommandText {
    int command;
    const char* french;
};

constexpr int kCancel = 2;
constexpr int kClose = 1;

constexpr ControlText kCancelOnly[] = {{kCancel, "Cancel", "Annuler"}};
// The two frame-range export dialogs.
constexpr ControlText kAdBoardExport[] = {
    {kClose, "Close", "Fermer"}, {0, "Output frame range", "Output image range"}, {1143, "Export", "Exporter"}};
constexpr ControlText kTrvaExport[] = {{kClose, "Close", "Fermer"},
                                       {1116, "Camera List", "Caméra List"},
                                       {0, "Output frame range", "Output image range"},
                                       {1143, "Export", "Exporter"}};

// French texts of the templates (UTF-8).
constexpr TemplateTexts kFrenchTemplates[] = {
    {103, "Caméra", {}},
    {105, "Visionneuse", {}},
    {108, "Sauvegarde", {}},
    {278, "Information Sauver", {}},
    {123, nullptr, kCancelOnly},
    {190, nullptr, kCancelOnly},
    {207, nullptr, kTrvaExport},
    {290, nullptr, kCancelOnly},
    {291, nullptr, kCancelOnly},
    {294, nullptr, kCancelOnly},
    {297, nullptr, kAdBoardExport},
    {299, nullptr, kCancelOnly},
    {1306, nullptr, kCancelOnly},
    {1307, nullptr, kCancelOnly},
    {32101, nullptr, kCancelOnly},
};

// French texts of menu commands (the French menus carry the same ids).
constexpr CommandText kFrenchCommands[] = {
    {32865, "Barre de &I.I."},
};

bool g_french = false;

int IdOf(const QObject* object) {
    bool ok = false;
    const int id = object ? object->objectName().toInt(&ok) : 0;
    return ok ? id : 0;
}

const TemplateTexts* FindTemplate(int id) {
    if (id == 0) return nullptr;
    for (const TemplateTexts& t : kFrenchTemplates)
        if (t.templateId == id) return &t;
    return nullptr;
}

void SetText(QObject* control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

QString TextOf(const QObject* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    return {};
}

void ApplyControl(QWidget& dialog, const ControlText& c) {
    const QString french = QString::fromUtf8(c.french);
    if (c.id != 0) {
        if (QWidget* control = dialog.findChild<QWidget*>(QString::number(c.id))) SetText(control, french);
        return;
    }
    const QString english = QString::fromUtf8(c.english);
    for (QWidget* control : dialog.findChildren<QWidget*>())
        if (TextOf(control) == english) SetText(control, french);
}

void ApplyMenu(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        const int id = IdOf(action);
        for (const CommandText& c : kFrenchCommands)
            if (id != 0 && c.command == id) action->setText(QString::fromUtf8(c.french));
    }
}

class DialogLanguageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            ApplyDialogLanguage(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void SetDialogLanguage(uint32_t lcid) { g_french = ::IsFrenchLocale(lcid); }

bool DialogLanguageIsFrench() { return g_french; }

QString TemplateTitle(const QObject* page, const QString& english) {
    const TemplateTexts* t = g_french ? FindTemplate(IdOf(page)) : nullptr;
    return t && t->title ? QString::fromUtf8(t->title) : english;
}

void ApplyDialogLanguage(QWidget* widget) {
    if (!g_french || !widget) return;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        ApplyMenu(*menu);
        return;
    }
    const TemplateTexts* t = FindTemplate(IdOf(widget));
    if (!t) return;
    if (t->title) widget->setWindowTitle(QString::fromUtf8(t->title));
    for (const ControlText& c : t->controls) ApplyControl(*widget, c);
}

void InstallDialogLanguage(QCoreApplication& app, uint32_t lcid) {
    SetDialogLanguage(lcid);
    // English needs no filter: it would only see every event of the program.
    if (!g_french) return;
    static const char kName[] = "kdx dialog language";
    if (app.findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly)) return;
    auto* filter = new DialogLanguageFilter(&app);  // owned by the application
    filter->setObjectName(QString::fromLatin1(kName));
    app.installEventFilter(filter);
}

}  // namespace kdx::viewer
