#include "viewer/shell/language_texts.h"

#include <cxxabi.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QActionEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QTranslator>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/locale.h"
#include "viewer/shell/kit_property_sheet.h"

namespace kdx::viewer {
namespace {

bool g_french = false;

constexpr char kTranslatorName[] = "kdx French catalogue";
constexpr char kFrameworkTranslatorName[] = "kdx framework French catalogue";
constexpr char kFilterName[] = "kdx dialog language";

// The class name of `widget` without its namespaces ("CKDXPropCamera").
QString ClassName(const QWidget* widget) {
    const char* mangled = typeid(*widget).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// Whether `widget` is a window of its own kind: a dialog, a property page, a
// bar or a window (not a control inside one).
bool IsTemplate(const QWidget* widget) {
    return widget->isWindow() || qobject_cast<const QDialog*>(widget) || qobject_cast<const QDockWidget*>(widget) ||
           qobject_cast<const QMdiSubWindow*>(widget) || dynamic_cast<const PropertyPage*>(widget);
}

bool HasLetter(const QString& text) {
    for (QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

// `text` with each run of digits replaced by %1, %2, ... (at most nine), and
// the runs; the span [nameFrom, nameTo), when given, is one run too,
// whatever it holds (a device name among the numbers). No runs, or too
// many, give an empty key.
struct Numbered {
    QString key;
    QStringList numbers;
};

Numbered WithPlaceholders(const QString& text, qsizetype nameFrom = -1, qsizetype nameTo = -1) {
    Numbered out;
    auto placeholder = [&out](const QString& run) {
        out.numbers << run;
        out.key += QLatin1Char('%') + QString::number(out.numbers.size());
    };
    for (qsizetype i = 0; i < text.size();) {
        if (i == nameFrom) {
            placeholder(text.mid(nameFrom, nameTo - nameFrom));
            i = nameTo;
            nameFrom = -1;  // an empty name leaves i where it was
            continue;
        }
        if (!text[i].isDigit()) {
            out.key += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isDigit() && end != nameFrom) ++end;
        placeholder(text.mid(i, end - i));
        i = end;
    }
    if (out.numbers.isEmpty() || out.numbers.size() > 9) out.key.clear();
    return out;
}

// The forms in which `text` may stand in the catalogue: its numbers as
// placeholders, then, for a title that names a camera after "::"
// ("Camera No.001::QLX 250K Detailed Setup"), the same with the camera's
// device name as one more placeholder. Where the name ends is not known
// (it may hold blanks and digits), so it is tried up to each blank after
// the "::" and up to the end of the text, shortest first.
std::vector<Numbered> PlaceholderForms(const QString& text) {
    std::vector<Numbered> forms;
    auto add = [&forms](Numbered form) {
        if (!form.key.isEmpty()) forms.push_back(std::move(form));
    };
    add(WithPlaceholders(text));
    static const QLatin1String kNameMark("::");
    const qsizetype mark = text.indexOf(kNameMark);
    if (mark < 0) return forms;
    const qsizetype from = mark + kNameMark.size();
    for (qsizetype to = text.indexOf(QLatin1Char(' '), from); to >= 0; to = text.indexOf(QLatin1Char(' '), to + 1))
        add(WithPlaceholders(text, from, to));
    add(WithPlaceholders(text, from, text.size()));
    return forms;
}

// `pattern` with %1 .. %9 replaced by the numbers (other % stay as they are).
QString FillPlaceholders(const QString& pattern, const QStringList& numbers) {
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const qsizetype n = pattern[i + 1].unicode() - '1';
            if (n < numbers.size()) {
                out += numbers[n];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

using Replace = std::function<void(const QString&)>;

void VisitAction(const QString& context, QAction* action, const TextVisitor& visit) {
    if (action->isSeparator()) return;
    visit(context, action->text(), [action](const QString& t) { action->setText(t); });
    // A tool tip of its own (Qt makes one from the text otherwise: without
    // "...", mnemonics and surrounding blanks).
    const QString tip = action->toolTip();
    QString derived = action->text();
    derived.remove(QLatin1String("...")).remove(QLatin1Char('&'));
    if (!tip.isEmpty() && tip != derived.trimmed())
        visit(context, tip, [action](const QString& t) { action->setToolTip(t); });
    // What the status bar says while the item is pointed at.
    if (!action->statusTip().isEmpty())
        visit(context, action->statusTip(), [action](const QString& t) { action->setStatusTip(t); });
}

void VisitHeader(const QString& context, QHeaderView& header, const TextVisitor& visit) {
    QAbstractItemModel* model = header.model();
    if (!model) return;
    const int count = header.orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int i = 0; i < count; ++i) {
        const QString text = model->headerData(i, header.orientation(), Qt::DisplayRole).toString();
        visit(context, text, [model, i, &header](const QString& t) {
            model->setHeaderData(i, header.orientation(), t, Qt::DisplayRole);
        });
    }
}

// Translates `text` in place through `replace` when the catalogue has it.
void TranslateOne(const QString& context, const QString& text, const Replace& replace) {
    const QString french = TranslateText(context, text);
    if (french != text) replace(french);
}

void ApplyOwn(QWidget* widget) { ForEachWidgetText(widget, TranslateOne); }

// A list box's items come and go with its contents; each is put right as it
// is added.
void FollowComboItems(QComboBox& combo) {
    static const char kFollowed[] = "kdxTextsFollowed";
    if (combo.isEditable() || !combo.model() || combo.property(kFollowed).toBool()) return;
    combo.setProperty(kFollowed, true);
    QObject::connect(combo.model(), &QAbstractItemModel::rowsInserted, &combo,
                     [box = &combo](const QModelIndex& parent, int first, int last) {
                         if (!g_french || parent.isValid() || box->isEditable()) return;
                         const QString context = TextContext(box);
                         for (int i = first; i <= last; ++i)
                             TranslateOne(context, box->itemText(i),
                                          [box, i](const QString& t) { box->setItemText(i, t); });
                     });
}

// Whether `widget` repaints a text the code may have changed since (state
// texts of buttons, values in labels, tabs added later) that has words in it;
// counters and values repaint often and are passed by at once.
bool ShowsChangingText(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return HasLetter(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return HasLetter(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return HasLetter(group->title());
    return qobject_cast<const QTabBar*>(widget) != nullptr;
}

class DialogLanguageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!g_french || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Polish:
                ApplyOwn(widget);
                if (auto* combo = qobject_cast<QComboBox*>(widget)) FollowComboItems(*combo);
                break;
            case QEvent::Paint:
                if (ShowsChangingText(widget)) {
                    ApplyOwn(widget);
                } else if (auto* header = qobject_cast<QHeaderView*>(widget->parentWidget());
                           header && header->viewport() == widget) {
                    VisitHeader(TextContext(header), *header, TranslateOne);
                }
                break;
            case QEvent::Show:
                if (qobject_cast<QMenu*>(widget)) ApplyOwn(widget);
                break;
            case QEvent::WindowTitleChange:
                TranslateOne(TextContext(widget), widget->windowTitle(),
                             [widget](const QString& t) { widget->setWindowTitle(t); });
                break;
            case QEvent::ToolTip:
            case QEvent::ToolTipChange:
                TranslateOne(TextContext(widget), widget->toolTip(),
                             [widget](const QString& t) { widget->setToolTip(t); });
                break;
            case QEvent::ActionAdded:
            case QEvent::ActionChanged:
                if (qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget) ||
                    qobject_cast<QToolBar*>(widget)) {
                    if (QAction* action = static_cast<QActionEvent*>(event)->action())
                        VisitAction(TextContext(widget), action, TranslateOne);
                }
                break;
            default:
                break;
        }
        return false;
    }
};

void RemoveTranslators() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    for (const char* name : {kTranslatorName, kFrameworkTranslatorName}) {
        auto* translator = app->findChild<QTranslator*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!translator) continue;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Installs `file` as a translator named `name`, owned by the application.
bool InstallTranslator(QCoreApplication& app, const char* name, const QString& file, const QString& folder = {}) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder)) return false;
    translator->setObjectName(QString::fromLatin1(name));
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.release());
    return true;
}

}  // namespace

void SetDialogLanguage(uint32_t lcid) {
    g_french = ::IsFrenchLocale(lcid);
    // An English run takes no French text from the catalogue, not even
    // through the framework's own translate calls.
    if (!g_french) RemoveTranslators();
}

bool DialogLanguageIsFrench() { return g_french; }

std::filesystem::path FindFrenchCatalogue(const std::filesystem::path& programDir) {
    for (const std::filesystem::path& dir :
         {programDir / "translations", programDir / ".." / "share" / "kdx" / "translations"}) {
        std::error_code error;
        const std::filesystem::path file = dir / kFrenchCatalogue;
        if (std::filesystem::is_regular_file(file, error)) return file.lexically_normal();
    }
    return {};
}

QString TextContext(const QWidget* widget) {
    if (qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget))
        return QStringLiteral("Menu");
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!IsTemplate(w)) continue;
        const QString name = ClassName(w);
        // A window of a framework class is known by its id or name.
        const bool framework = name.startsWith(QLatin1Char('Q')) && w->metaObject()->className() == name;
        if (framework && !w->objectName().isEmpty()) return w->objectName();
        // A document window without a name of its own is known by the class
        // of the frame it holds (the graph document's frame and form view).
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(w); framework && sub && sub->widget())
            return ClassName(sub->widget());
        return name;
    }
    return QStringLiteral("KDX");
}

QString TranslateText(const QString& context, const QString& english) {
    if (!g_french || !HasLetter(english)) return english;
    const QByteArray ctx = context.toUtf8();
    const QString exact = QCoreApplication::translate(ctx.constData(), english.toUtf8().constData());
    if (exact != english) return exact;
    for (const Numbered& form : PlaceholderForms(english)) {
        const QString pattern = QCoreApplication::translate(ctx.constData(), form.key.toUtf8().constData());
        if (pattern != form.key) return FillPlaceholders(pattern, form.numbers);
    }
    return english;
}

QString TextPattern(const QString& text) { return WithPlaceholders(text).key; }

QStringList TextPatterns(const QString& text) {
    QStringList keys;
    for (const Numbered& form : PlaceholderForms(text)) keys << form.key;
    return keys;
}

QString TemplateTitle(const QObject* page, const QString& english) {
    return page && page->isWidgetType() ? TranslateText(TextContext(static_cast<const QWidget*>(page)), english)
                                        : english;
}

void ForEachWidgetText(QWidget* widget, const TextVisitor& visit) {
    const QString context = TextContext(widget);
    if (!widget->windowTitle().isEmpty())
        visit(context, widget->windowTitle(), [widget](const QString& t) { widget->setWindowTitle(t); });
    if (!widget->toolTip().isEmpty())
        visit(context, widget->toolTip(), [widget](const QString& t) { widget->setToolTip(t); });

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        visit(context, button->text(), [button](const QString& t) { button->setText(t); });
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        visit(context, label->text(), [label](const QString& t) { label->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        visit(context, group->title(), [group](const QString& t) { group->setTitle(t); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            visit(context, tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); });
            if (!tabs->tabToolTip(i).isEmpty())
                visit(context, tabs->tabToolTip(i), [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !combo->isEditable()) {
        // An editable box holds what the user typed; its list is left alone.
        for (int i = 0; i < combo->count(); ++i)
            visit(context, combo->itemText(i), [combo, i](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
        VisitHeader(context, *header, visit);
    }

    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        visit(context, menu->title(), [menu](const QString& t) { menu->setTitle(t); });
        for (QAction* action : menu->actions()) VisitAction(context, action, visit);
    } else if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QToolBar*>(widget)) {
        for (QAction* action : widget->actions()) VisitAction(context, action, visit);
    }
}

void ApplyDialogLanguage(QWidget* widget) {
    if (!g_french || !widget) return;
    ApplyOwn(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) ApplyOwn(child);
}

bool InstallDialogLanguage(QCoreApplication& app, uint32_t lcid) {
    SetDialogLanguage(lcid);
    // English needs neither catalogue nor filter: the windows are built in it.
    if (!g_french) return true;
    if (!app.findChild<QTranslator*>(QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly)) {
        // The framework's own words first (the buttons of message boxes,
        // "Yes", "No", "Cancel"), where the system has them; the viewer's
        // catalogue, installed last, is asked first.
        InstallTranslator(app, kFrameworkTranslatorName, QStringLiteral("qtbase_fr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        const std::filesystem::path file =
            FindFrenchCatalogue(QCoreApplication::applicationDirPath().toStdString());
        if (file.empty() || !InstallTranslator(app, kTranslatorName, QString::fromStdString(file.string()))) {
            RemoveTranslators();
            g_french = false;
            return false;
        }
    }
    if (!app.findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly)) {
        auto* filter = new DialogLanguageFilter(&app);  // owned by the application
        filter->setObjectName(QString::fromLatin1(kFilterName));
        app.installEventFilter(filter);
    }
    return true;
}

}  // namespace kdx::viewer
