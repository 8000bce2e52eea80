/*
 * Filters what is typed into a number box and checks its text against an integer range. A key
 * press passes through FilterCharacter before QLineEdit sees it, while the checks run only when
 * asked for, through CheckValue or GetInt. Both forms of CheckValue go through Check, which parses
 * with ScanInt, compares with the limits and lets Report show a message if messages are switched
 * on. GetDouble reads the text directly and takes no part in these checks.
 */
#include "viewer/shell/kit_num_edit.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include <QCoreApplication>
#include <QKeyEvent>

#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace {

// Reads a decimal int as "%d" does (leading white space, an optional sign,
// at least one digit). A number beyond int is reported as such rather than
// wrapped. *end is where reading stopped.
enum class Scan { kNone, kNumber, kBeyondInt };

// For Scan::kNone neither *value nor *end is written, so callers set both beforehand. A lone "-"
// counts as no number.
Scan ScanInt(const std::string& text, long long* value, size_t* end) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const size_t digits = i;
    long long magnitude = 0;
    bool beyond = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (!beyond) {
            magnitude = magnitude * 10 + (text[i] - '0');
            // Accumulation stops just past INT_MAX + 1, so the long long cannot overflow however
            // many digits follow. The one extra value is let through for INT_MIN: "-2147483648" is
            // a number, while "2147483648" is rejected by the final test.
            if (magnitude > static_cast<long long>(INT_MAX) + 1) beyond = true;
        }
        // Digits are still skipped once the value is too big, so *end lands behind the whole
        // number and Check can look at what follows it.
        ++i;
    }
    if (i == digits) return Scan::kNone;
    *end = i;
    *value = negative ? -magnitude : magnitude;
    if (beyond || *value > INT_MAX || *value < INT_MIN) return Scan::kBeyondInt;
    return Scan::kNumber;
}

}  // namespace

CKDXNumEdit::CKDXNumEdit(QWidget* parent) : QLineEdit(parent) {}

// Defined here because the header only forward-declares the type that ownBoxes_ deletes.
CKDXNumEdit::~CKDXNumEdit() = default;

void CKDXNumEdit::GetRange(int* lower, int* upper) const {
    if (lower) *lower = lower_;
    if (upper) *upper = upper_;
}

void CKDXNumEdit::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
}

void CKDXNumEdit::GetRangeDouble(double* first, double* second) const {
    if (first) *first = rangeFirst_;
    if (second) *second = rangeSecond_;
}

void CKDXNumEdit::SetRangeDouble(double first, double second) {
    rangeFirst_ = first;
    rangeSecond_ = second;
}

int CKDXNumEdit::Check(const std::string& text, bool wholeText) {
    long long value = 0;
    size_t end = 0;
    int result = kValueGood;
    switch (ScanInt(text, &value, &end)) {
    case Scan::kNone: result = kValueNotNumber; break;
    case Scan::kBeyondInt: result = kValueOutOfRange; break;
    // Both limits belong to the range. With the default lower limit of -2147483647, INT_MIN scans
    // as a number but is out of range.
    case Scan::kNumber: result = (value < lower_ || value > upper_) ? kValueOutOfRange : kValueGood; break;
    }
    // Trailing text outranks the range result: "12 " is good, but "12x" and "12.5" are not
    // numbers, and neither is a number beyond int with a letter behind it. The overload taking a
    // string skips this step and accepts "12x" as 12.
    if (wholeText && result != kValueNotNumber) {
        // "%d%s": a second item after the number makes it not a number.
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end < text.size()) result = kValueNotNumber;
    }
    Report(result);
    return result;
}

int CKDXNumEdit::CheckValue(const std::string& text) { return Check(text, false); }

int CKDXNumEdit::CheckValue() { return Check(text().toStdString(), true); }

void CKDXNumEdit::Report(int result) {
    // Messages are off until SetShowMessage gets a nonzero value; the caller then has only the
    // result code.
    if (!showMessage_ || result == kValueGood) return;
    if (!boxes_) {
        // Built on the first message and kept, so later failures reuse it. A service given through
        // SetMessageBoxes takes precedence.
        if (!ownBoxes_) ownBoxes_ = std::make_unique<kdx::viewer::QtMessageBox>(this);
        boxes_ = ownBoxes_.get();
    }
    const char* text = result == kValueOutOfRange ? "Given value is out of range.\n" : "Characters must be a number.\n";
    boxes_->Show(text, QCoreApplication::applicationName().toStdString(),
                 kdx::viewer::MB_OK | kdx::viewer::MB_ICONERROR);
}

void CKDXNumEdit::SetInt(int value) { setText(QString::asprintf("%d", value)); }

int CKDXNumEdit::GetInt() {
    // This can bring up the message box. The 0 returned on failure cannot be told from an entered
    // 0, so call CheckValue where that matters.
    if (CheckValue() != kValueGood) return 0;
    long long value = 0;
    size_t end = 0;
    ScanInt(text().toStdString(), &value, &end);
    return static_cast<int>(value);
}

// Rounds to three decimals: 1.23456 becomes "1.235", so GetDouble may not return the exact value
// set.
void CKDXNumEdit::SetDouble(double value) { setText(QString::asprintf("%.3f", value)); }

double CKDXNumEdit::GetDouble() const {
    // Stays 0.0 when the text does not begin with a number, as in an empty box.
    double value = 0.0;
    std::sscanf(text().toStdString().c_str(), "%lf", &value);
    return value;
}

bool CKDXNumEdit::FilterCharacter(QChar ch) const {
    // A typed character replaces the selection, so the place that counts is the selection's start,
    // not the caret.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString selected = selectedText();
    // Nothing may go in front of the sign.
    if (minusPresent_ && start == 0 && selected.isEmpty()) return false;
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return true;
    if (ch == QLatin1Char('-')) {
        // The selected minus sign is about to be replaced, so a new one may take its place.
        if (selected.contains(QLatin1Char('-'))) return true;
        return start == 0;
    }
    if (ch == QLatin1Char('.')) return !selected.contains(QLatin1Char('.'));
    return false;
}

void CKDXNumEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // QLineEdit handles the key first, so its own returnPressed goes out before entered().
        QLineEdit::keyPressEvent(event);
        emit entered();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // The deletion has to happen first, since the lines below look at the text that remains.
        QLineEdit::keyPressEvent(event);
        textLength_ = static_cast<int>(text().size());
        if (!text().contains(QLatin1Char('-'))) minusPresent_ = false;
        return;
    }
    const QString typed = event->text();
    // Arrows give no text and Tab or Escape give control characters, so they skip the filter, as
    // do combinations such as Ctrl+C.
    const bool character = typed.size() == 1 && typed[0].isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        // Movement, selection and editing shortcuts.
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!FilterCharacter(typed[0])) {
        // Accepting the event swallows the key; left ignored, it would travel on to the parent
        // widget.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Set only after the insertion, because FilterCharacter reads the flag as the state before the
    // key.
    if (typed[0] == QLatin1Char('-')) minusPresent_ = true;
    textLength_ = static_cast<int>(text().size());
}

void CKDXNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}
