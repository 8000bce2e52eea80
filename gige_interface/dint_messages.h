// Whole messages over an open connection, behind DINTSend, DINTWait,
// DINTReceive, DINTGetPointer, DINTGetPointerEnd and DINTWaitCancel.
#pragma once

#include "gige_interface/dint_library.h"

namespace kdx::dint {

int SendMessage(DintLibrary& library, int handle, const void* data, int length, int& err);
int WaitMessage(DintLibrary& library, int handle, int ms, int* length, int& err);
int ReceiveMessage(DintLibrary& library, int handle, void* buffer, int size, int* length, int& err);
int BorrowMessage(DintLibrary& library, int handle, char** data, int* length, int& err);
int GiveBackMessage(DintLibrary& library, int handle, int& err);
int CancelWait(DintLibrary& library, int handle, int& err);

}  // namespace kdx::dint
