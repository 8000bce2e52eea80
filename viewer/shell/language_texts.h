// The texts of dialog templates, property pages and menu commands in the
// user's language. English texts are the ones the code builds; for a French
// locale a table keyed by template id (title, and control id -> text) and by
// menu command id replaces them when a window is first polished, through one
// application-wide event filter, so no dialog switches languages itself.
#pragma once

#include <QString>
#include <cstdint>

class QCoreApplication;
class QObject;
class QWidget;

namespace kdx::viewer {

// Chooses the language from a locale id (French for the French locales,
// English otherwise). Process-wide, chosen once at start-up.
void SetDialogLanguage(uint32_t lcid);
bool DialogLanguageIsFrench();

// The title of the template whose id is `page`'s objectName in the current
// language, else `english`.
QString TemplateTitle(const QObject* page, const QString& english);

// Puts the current language's texts on `widget`: a dialog or page whose
// objectName is a template id gets its title and control texts, a menu the
// texts of its commands. Nothing changes in English.
void ApplyDialogLanguage(QWidget* widget);

// Chooses the language and, for French, installs (once) the filter that
// applies it to every widget when it is polished.
void InstallDialogLanguage(QCoreApplication& app, uint32_t lcid);

}  // namespace kdx::viewer
