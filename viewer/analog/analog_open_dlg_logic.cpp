/*
 * Holds the editable state behind the board dialog without touching any widget. Init prepares
 * names for the full number of Interface boards, and a separate count says how many of them are
 * listed, so adding and deleting move the count and leave the names alone. Init must run before
 * the other calls give useful answers.
 */
#include "viewer/analog/analog_open_dlg_logic.h"

namespace kdx::viewer {

int AnalogBoardOpenModel::Init(int availableKinds, int openedLast) {
    for (int i = 0; i < kMaxInterfaceBoards; ++i) interfaceNames_[i] = "FBIAD" + std::to_string(i + 1);
    contecName_ = "AIO000";
    kinds_.clear();
    interfaceBoards_ = 0;
    if (availableKinds & kInterfaceBoard) {
        kinds_.push_back({"Interface", kInterfaceBoard});
        interfaceBoards_ = 1;
    }
    if (availableKinds & kContecBoard) kinds_.push_back({"CONTEC", kContecBoard});
    if (kinds_.empty()) return -1;
    // Interface is pushed first, so CONTEC can sit at index 1 only when both are offered. Alone it
    // is at 0.
    return kinds_.size() > 1 && openedLast == kContecBoard ? 1 : 0;
}

bool AnalogBoardOpenModel::OffersInterface() const {
    for (const AnalogBoardKindEntry& entry : kinds_)
        if (entry.kind == kInterfaceBoard) return true;
    return false;
}

std::vector<std::string> AnalogBoardOpenModel::Names(int kind) const {
    if (kind == kInterfaceBoard) return {interfaceNames_.begin(), interfaceNames_.begin() + interfaceBoards_};
    if (kind == kContecBoard) return {contecName_};
    return {};
}

void AnalogBoardOpenModel::AddBoard() {
    // A board that was deleted comes back under its old name: rename the second to "A", delete it,
    // add again, and "A" is listed.
    if (interfaceBoards_ < kMaxInterfaceBoards) ++interfaceBoards_;
}

void AnalogBoardOpenModel::DeleteBoard() {
    if (interfaceBoards_ > 1) --interfaceBoards_;
}

bool AnalogBoardOpenModel::Rename(int kind, int row, const std::string& text) {
    std::string* name = nullptr;
    // The row is checked against the listed count, not the array size, so a hidden name cannot be
    // changed.
    if (kind == kInterfaceBoard && row >= 0 && row < interfaceBoards_) name = &interfaceNames_[row];
    if (kind == kContecBoard && row == 0) name = &contecName_;
    if (!name) return false;
    *name = text.substr(0, kMaxBoardNameLength);
    return true;
}

AnalogBoardChoice AnalogBoardOpenModel::Choice(int kind) const {
    AnalogBoardChoice choice;
    choice.kind = kind;
    choice.names = Names(kind);
    choice.boardCount = static_cast<int>(choice.names.size());
    return choice;
}

}  // namespace kdx::viewer
