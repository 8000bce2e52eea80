// Controls are known by the numeric ids the dialogs have always used: the id
// is the control's objectName ("1189"), so code and tests find a control by
// its id.
#pragma once

#include <QObject>
#include <QString>

namespace kdx::viewer {

template <class T>
T* SetControlId(T* control, int id) {
    control->setObjectName(QString::number(id));
    return control;
}

// The control of that id below `root`, or null (also when it is of another
// kind).
template <class T>
T* FindControl(const QObject* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace kdx::viewer
