// CKDXNumEdit: the number box of the viewer's bars, pages and dialogs. Its
// key filter lets through only what a signed decimal number needs (digits,
// one leading minus sign, '.'), judged on the caret and the selection at
// each key press, not on the whole text; it keeps an integer range and a
// floating-point range, reads and writes its text as an int or a double, and
// can check its content and report a bad value in a message box.
#pragma once

#include <memory>
#include <string>

#include <QLineEdit>

namespace kdx::viewer {
class MessageBoxService;
}

class CKDXNumEdit : public QLineEdit {
    Q_OBJECT
public:
    // Results of CheckValue.
    enum : int { kValueGood = 0, kValueOutOfRange = 1, kValueNotNumber = 2 };

    explicit CKDXNumEdit(QWidget* parent = nullptr);
    ~CKDXNumEdit() override;

    virtual void GetRange(int* lower, int* upper) const;
    virtual void SetRange(int lower, int upper);
    virtual void GetRangeDouble(double* first, double* second) const;
    virtual void SetRangeDouble(double first, double second);
    virtual int GetShowMessage() const { return showMessage_; }
    virtual void SetShowMessage(int show) { showMessage_ = show; }
    // The given text: a number first, anything may follow it.
    virtual int CheckValue(const std::string& text);
    // The box's text: exactly one number and nothing after it.
    virtual int CheckValue();
    virtual void SetInt(int value);
    // The number when the check passes, else 0.
    virtual int GetInt();
    virtual void SetDouble(double value);
    virtual double GetDouble() const;

    bool MinusPresent() const { return minusPresent_; }
    // Where failed checks are shown (a Qt message box when none is set).
    void SetMessageBoxes(kdx::viewer::MessageBoxService* boxes) { boxes_ = boxes; }

signals:
    // Enter was pressed in the box / the box lost the keyboard focus.
    void entered();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int Check(const std::string& text, bool wholeText);
    void Report(int result);
    bool FilterCharacter(QChar ch) const;

    int textLength_ = 0;
    bool minusPresent_ = false;
    int showMessage_ = 0;
    int lower_ = -2147483647;
    int upper_ = 2147483647;
    double rangeFirst_ = 0.0;
    double rangeSecond_ = 0.0;
    kdx::viewer::MessageBoxService* boxes_ = nullptr;
    std::unique_ptr<kdx::viewer::MessageBoxService> ownBoxes_;
};
