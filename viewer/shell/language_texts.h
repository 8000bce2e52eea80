// The texts of dialog templates, property pages, bars, menus and tool tips in
// the user's language. The windows are built with their English texts; for a
// French locale the French catalogue (kdx_fr.qm, compiled from the Qt
// Linguist file translations/kdx_fr.ts) is installed as the application's
// translator, and one application-wide event filter puts each widget's texts
// through it when the widget is polished, when it repaints a text the code
// changed, when its title or tool tip is set, when a list box gains an item
// and when a menu or tool bar gains an action. A text is looked up by
// the class of the window that shows it (its translation context) and by its
// English wording; a text that carries numbers is looked up with the numbers
// as %1, %2, ... and the numbers are put back into the French wording, and
// a title that names a camera with its device name as one such number.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>

class QCoreApplication;
class QObject;
class QWidget;

namespace kdx::viewer {

// Chooses the language from a locale id (French for the French locales,
// English otherwise). Process-wide, chosen once at start-up.
void SetDialogLanguage(uint32_t lcid);
bool DialogLanguageIsFrench();

// The file name of the French catalogue, and where it is looked for beside
// a program in `programDir`: "translations" below it (the build tree), then
// "../share/kdx/translations" (an installed tree). Empty when neither holds it.
inline constexpr char kFrenchCatalogue[] = "kdx_fr.qm";
std::filesystem::path FindFrenchCatalogue(const std::filesystem::path& programDir);

// The translation context of a widget: the class of the dialog, page, bar or
// window it sits in ("CKDXPropCamera"), for a document window the class of
// the frame it holds; "Menu" for menus.
QString TextContext(const QWidget* widget);

// `english` in the current language, looked up in `context`; `english`
// itself when the language is English or the catalogue has no entry.
QString TranslateText(const QString& context, const QString& english);

// `text` with each run of digits as %1, %2, ... (the form in which a text
// that carries numbers stands in the catalogue); empty when it has none.
QString TextPattern(const QString& text);

// Every form under which `text` is looked up in the catalogue: the one of
// TextPattern, then, for a title that names a camera after "::" (its device
// name may hold blanks and digits), the forms with that name as one more
// placeholder, ending at each blank after the "::" or at the end of the
// text ("Camera No.%1::%2 TRVA Graph"). Empty when it has none.
QStringList TextPatterns(const QString& text);

// The title of the page `page` in the current language (its tab caption).
QString TemplateTitle(const QObject* page, const QString& english);

// Every text a person reads on `widget` itself (not its children): window
// title, caption, label, group title, tab and combo texts, header sections,
// menu and tool-bar actions with their status-bar texts, tool tips. `visit`
// gets the context, the text and a way to replace it.
using TextVisitor = std::function<void(const QString& context, const QString& text,
                                       const std::function<void(const QString&)>& replace)>;
void ForEachWidgetText(QWidget* widget, const TextVisitor& visit);

// Puts the current language's texts on `widget` and all its children.
// Nothing changes in English.
void ApplyDialogLanguage(QWidget* widget);

// Chooses the language and, for French, installs (once) the catalogue found
// beside the program, the framework's French catalogue where the system has
// one (the buttons of message boxes), and the filter that applies them to
// every widget. False when French was chosen and the viewer's catalogue
// cannot be loaded (the windows then stay English).
bool InstallDialogLanguage(QCoreApplication& app, uint32_t lcid);

}  // namespace kdx::viewer
