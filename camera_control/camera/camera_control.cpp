// CCameraControl: binding to a device driver module (the loader), the busy
// retry every operation uses, and device access.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"

#include <cstring>

#include "camera_control/camera/camera_control_advanced_retry.h"
#include "camera_control/camera/iriglib.h"
#include "camera_control/camera/module_table.h"
#include "platform/clock.h"

using kdx::zvc::LoadShared;

using kdx::zvc::DriverAnswer;
using kdx::zvc::ModuleEntry;
using kdx::zvc::ModuleRow;

namespace kdx::zvc {

// The value sits in a function-local static handed out by reference, so the constructor tests it
// and sets it through one call and each later object sees the change.
int& IrigInitialisedFlag() {
    static int flag = 0;
    return flag;
}

int& IrigBoardFlag() {
    static int flag = 0;
    return flag;
}

}  // namespace kdx::zvc

namespace {

// The index is used as it is: a negative one would turn into a huge size_t, which is why
// BindProbed, BindWithoutProbe and the destructor test for it first. Row gives the fixed
// description of a module, Entry the mutable state that the objects of the process share.
const ModuleRow& Row(int index) { return kdx::zvc::ModuleRows()[static_cast<size_t>(index)]; }
ModuleEntry& Entry(int index) { return kdx::zvc::ModuleTable()[static_cast<size_t>(index)]; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CCameraControl::CCameraControl() : CCameraControl(IT_AUTO_DETECT) {}

CCameraControl::CCameraControl(int interfaceType) {
    // The IRIG library is opened once per process, by the first object.
    int& irigInitialised = kdx::zvc::IrigInitialisedFlag();
    // The flag is set whatever IRIGlibInit answers, so a failed start is not tried again by later
    // objects. Only the answer 0 counts as a board being present.
    if (!irigInitialised) {
        const int answer = IRIGlibInit();
        irigInitialised = 1;
        kdx::zvc::IrigBoardFlag() = answer == 0 ? 1 : 0;
    }

    // Both records must exist before SetStartValues, which writes through the pointer.
    m_pCameraParams = std::make_unique<CAMERA_PARAMS>();
    m_pCameraParamsEx = std::make_unique<CAMERA_PARAMS_EX>();
    SetStartValues();

    // The unbound state is set before the switch because the bind functions may return early
    // without touching these members.
    m_Bound = 0;
    m_hModule = nullptr;
    m_DriverProc = nullptr;
    m_Init = 0;
    m_InterfaceType = IT_UNBOUND;
    m_DeviceNo = 0;
    m_FrameParams = FRAME_PARAMS{};
    m_ColorCache = 1;

    switch (interfaceType) {
    case IT_IEEE1394:
    case IT_PCI:
    case IT_PCI_D:
    case IT_PCI_2:
    case IT_OPTICAL:
    case IT_PCI_B:
    case IT_PCI_C:
        BindProbed(kdx::zvc::ModuleRowIndex(interfaceType));
        break;
    case IT_ETHERNET:
    case IT_GIGABIT_ETHERNET:
        BindWithoutProbe(kdx::zvc::ModuleRowIndex(interfaceType));
        break;
    default:
        AutoDetect();
        break;
    }

    // The board flag belongs to the process, so this runs for each new object while it is set,
    // whether or not a module was bound above.
    if (kdx::zvc::IrigBoardFlag()) {
        IRIGlibResetCapture();
        IRIGlibGetCapturedTime(&m_IrigCapturedTime);
    }
}

CCameraControl::~CCameraControl() {
    // The watch is given this object, so it is stopped while the records are still there.
    ControlIrigTriggerThread(0, this);
    m_pCameraParams.reset();
    m_pCameraParamsEx.reset();
    // The interface type is set only by a successful bind. A failed bind has already given its
    // reference back, and the type it leaves behind is still IT_UNBOUND.
    const int row = kdx::zvc::ModuleRowIndex(m_InterfaceType);
    if (row >= 0 && Entry(row).loadCount > 0) ReleaseModule(row);
}

void CCameraControl::SetStartValues() {
    CAMERA_PARAMS& p = *m_pCameraParams;
    p.SessionNumber = 1;
    p.RandomTriggerNumber = 1;
    p.ManualTriggerPosition = 1;
    p.RandomManualPosition = 1;
    p.ColorTemperature = 0;
    p.EnableTRVA = 0;
    p.ParamsTail = 1;
    // Only indexes 2 to 4 get a start balance, full scale on all three channels, since indexes 0
    // and 1 carry none.
    for (int index = 2; index <= 4; ++index) {
        for (int channel = 0; channel < 3; ++channel) p.ColorBalance[index][channel] = 255;
    }
}

// ---------------------------------------------------------------------------
// The loader

bool CCameraControl::AcquireModule(int rowIndex) {
    // The first object loads the file and brings the count to 1; a second one reuses the handle
    // and makes it 2. On failure neither the count nor m_hModule changes, so the caller has
    // nothing to release.
    ModuleEntry& entry = Entry(rowIndex);
    if (entry.handle == nullptr) {
        HMODULE handle = LoadLibraryA(Row(rowIndex).fileName);
        if (handle == nullptr) return false;
        entry.handle = handle;
    }
    m_hModule = entry.handle;
    ++entry.loadCount;
    return true;
}

void CCameraControl::ReleaseModule(int rowIndex) {
    ModuleEntry& entry = Entry(rowIndex);
    if (entry.loadCount > 0) --entry.loadCount;
    // The handle is cleared along with the unload, because AcquireModule takes a non-null handle
    // as a loaded module.
    if (entry.loadCount == 0 && entry.handle != nullptr) {
        FreeLibrary(entry.handle);
        entry.handle = nullptr;
    }
}

int CCameraControl::ProbeDeviceCount(bool& openAnswered) const {
    openAnswered = false;
    // A missing export counts as no device, so callers that get a count of 1 or more also know
    // that m_DriverProc is not null.
    if (m_DriverProc == nullptr) return 0;
    if (m_DriverProc(DP_OPEN, 0, 0, 0, 0) != 1) return 0;
    openAnswered = true;
    return m_DriverProc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0);
}

void CCameraControl::BindProbed(int rowIndex) {
    if (rowIndex < 0 || !AcquireModule(rowIndex)) return;
    const ModuleRow& row = Row(rowIndex);
    ModuleEntry& entry = Entry(rowIndex);

    m_DriverProc = reinterpret_cast<DRIVERPROC>(GetProcAddress(m_hModule, kDriverProcName));
    bool openAnswered = false;
    const int count = ProbeDeviceCount(openAnswered);

    // Negative answers end here too, not just 0. The close message has to go out first, while
    // m_DriverProc still points into a loaded module; ReleaseModule may unload it.
    if (count < 1) {
        if (row.closeBeforeUnload && m_DriverProc != nullptr) m_DriverProc(DP_CLOSE, 0, 0, 0, 0);
        m_Bound = 0;
        m_hModule = nullptr;
        m_DriverProc = nullptr;
        ReleaseModule(rowIndex);
        return;
    }
    // The opened mark is kept per module, not per object. The first object to bind therefore sends
    // DP_OPEN twice, once in the probe and once here, and later ones send only the probe's.
    if (!entry.opened) {
        if (m_DriverProc(DP_OPEN, 0, 0, 0, 0) != 1) {
            // Devices were seen but the module refused to open: it stays
            // loaded for whoever binds it next.
            m_Bound = 0;
            m_hModule = nullptr;
            m_DriverProc = nullptr;
            // The count is lowered by hand because ReleaseModule would unload at 0. With a count
            // of 1 it drops to 0 while the handle stays, and the next AcquireModule reuses that
            // handle and counts from 1 again.
            if (entry.loadCount > 0) --entry.loadCount;
            return;
        }
        entry.opened = 1;
    }
    m_Bound = 1;
    m_InterfaceType = row.interfaceType;
}

void CCameraControl::BindWithoutProbe(int rowIndex) {
    if (rowIndex < 0 || !AcquireModule(rowIndex)) return;
    // Only the export is required and no message is sent, so being bound here does not mean that a
    // device is present; GetNumberOfDevice asks for that.
    m_DriverProc = reinterpret_cast<DRIVERPROC>(GetProcAddress(m_hModule, kDriverProcName));
    if (m_DriverProc == nullptr) {
        m_hModule = nullptr;
        ReleaseModule(rowIndex);
        return;
    }
    // Marked as opened without a DP_OPEN, so a later probing bind of the same row sends none
    // beyond its probe.
    Entry(rowIndex).opened = 1;
    m_Bound = 1;
    m_InterfaceType = Row(rowIndex).interfaceType;
}

void CCameraControl::AutoDetect() {
    // The first row in the order that reports a device and opens wins. Each failed attempt clears
    // the handle and the driver pointer before moving on, so nothing of it remains if no row
    // answers.
    for (int type : kdx::zvc::AutoDetectionOrder()) {
        const int rowIndex = kdx::zvc::ModuleRowIndex(type);
        if (!AcquireModule(rowIndex)) continue;  // file missing: skipped
        ModuleEntry& entry = Entry(rowIndex);

        m_DriverProc = reinterpret_cast<DRIVERPROC>(GetProcAddress(m_hModule, kDriverProcName));
        bool openAnswered = false;
        const int count = ProbeDeviceCount(openAnswered);
        if (count < 1) {
            m_hModule = nullptr;
            m_DriverProc = nullptr;
            ReleaseModule(rowIndex);
            continue;
        }
        if (!entry.opened) {
            if (m_DriverProc(DP_OPEN, 0, 0, 0, 0) != 1) {
                m_hModule = nullptr;
                m_DriverProc = nullptr;
                // As in BindProbed, the reference is dropped without unloading the module.
                if (entry.loadCount > 0) --entry.loadCount;
                continue;
            }
            entry.opened = 1;
        }
        m_Bound = 1;
        m_InterfaceType = Row(rowIndex).interfaceType;
        return;
    }
    m_Bound = 0;
}

// ---------------------------------------------------------------------------
// DriverProc exchanges

int CCameraControl::CallDriverOnce(int msg, intptr_t a, intptr_t b, intptr_t c) const {
    if (m_DriverProc == nullptr) return DP_RESULT_BUSY;
    return m_DriverProc(msg, m_DeviceNo, a, b, c);
}

DriverAnswer CCameraControl::CallDriverOnDevice(int msg, int device, intptr_t a, intptr_t b,
                                                intptr_t c) const {
    DriverAnswer answer;
    // Reported as a time-out so that callers return ZVC_TIMEOUT instead of taking the default busy
    // value for an answer.
    if (m_DriverProc == nullptr) {
        answer.timedOut = true;
        return answer;
    }
    // The same arguments are sent on each repeat, so buffers passed as pointers must stay valid
    // for the whole wait, and the calling thread is held for up to kBusyRetryMs.
    return kdx::zvc::Retry([&] { return m_DriverProc(msg, device, a, b, c); });
}

DriverAnswer CCameraControl::CallDriver(int msg, intptr_t a, intptr_t b, intptr_t c) const {
    return CallDriverOnDevice(msg, m_DeviceNo, a, b, c);
}

DriverAnswer CCameraControl::GetProperty(int id, intptr_t b, intptr_t c) const {
    // The id takes the first message argument, which moves the caller's values to the second and
    // third.
    return CallDriver(DP_GET_PROPERTY, id, b, c);
}

DriverAnswer CCameraControl::SetProperty(int id, intptr_t value, intptr_t extra) const {
    return CallDriver(DP_SET_PROPERTY, id, value, extra);
}

int CCameraControl::ReadSetting(int id, int& out, int32_t& cache, int refusedStatus,
                                intptr_t selector) {
    const DriverAnswer answer = GetProperty(id, selector);
    // The time-out is tested first because the value is then still the busy answer, -1, which
    // would otherwise be stored as a setting.
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return refusedStatus;
    out = answer.value;
    cache = answer.value;
    return ZVC_SUCCESS;
}

int CCameraControl::WriteSetting(int id, int value, int32_t& cache, int refusedStatus,
                                 intptr_t extra) {
    const DriverAnswer answer = SetProperty(id, value, extra);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return refusedStatus;
    // The cache takes the requested value, not the module's answer: any answer but a refusal
    // counts as accepted.
    cache = value;
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Device access

int CCameraControl::Exit() {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // The close is sent once and its answer is not looked at. The module stays bound until the
    // destructor, and a second Exit sends nothing but still succeeds.
    if (m_Init) {
        CallDriverOnce(DP_CLOSE);
        m_Init = 0;
    }
    return ZVC_SUCCESS;
}

int CCameraControl::GetNumberOfDevice(int& count) {
    // Usable before Init, as both messages go to device 0. There is no busy retry here: a busy
    // answer to DP_OPEN gives ZVC_NOT_BOUND and leaves count untouched.
    if (m_hModule == nullptr || m_DriverProc == nullptr) return ZVC_NO_MODULE;
    if (m_DriverProc(DP_OPEN, 0, 0, 0, 0) != 1) return ZVC_NOT_BOUND;
    count = m_DriverProc(DP_GET_DEVICE_COUNT, 0, 0, 0, 0);
    return count != 0 ? ZVC_SUCCESS : ZVC_NO_DEVICE;
}

int CCameraControl::IsInit() const { return m_Init ? 1 : 0; }

int CCameraControl::GetInterfaceType(int& type) const {
    if (!IsBound()) {
        // The output receives the status code as well, so a caller that ignores the result does
        // not read an old type.
        type = ZVC_NO_DEVICE;
        return ZVC_NO_DEVICE;
    }
    type = m_InterfaceType;
    return ZVC_SUCCESS;
}

int CCameraControl::GetDeviceName(char* name) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    // The module writes straight into the cached record, so the call refreshes the cache even when
    // name is null.
    const DriverAnswer answer =
        CallDriver(DP_GET_DEVICE_NAME, reinterpret_cast<intptr_t>(p.DeviceName));
    if (answer.timedOut) return ZVC_TIMEOUT;
    // The field is a NUL-terminated text; a module that fills all 64
    // characters must not leave it unterminated.
    p.DeviceName[sizeof(p.DeviceName) - 1] = '\0';
    // The whole field is copied, not just the text, so the caller's buffer needs all 64 bytes even
    // for a short name.
    if (name != nullptr) std::memcpy(name, p.DeviceName, sizeof(p.DeviceName));
    return ZVC_SUCCESS;
}

int CCameraControl::GetDeviceType(int& type) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_DEVICE_TYPE);
    if (answer.timedOut) return ZVC_TIMEOUT;
    // Unlike ReadSetting, a refusal is no error here: -2 becomes -1 in both the output and the
    // cache, and the call succeeds.
    const int value = answer.value == DP_RESULT_UNSUPPORTED ? -1 : answer.value;
    type = value;
    Params().DeviceType = value;
    return ZVC_SUCCESS;
}

int CCameraControl::GetDeviceVersion(int& version) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_DEVICE_VERSION);
    if (answer.timedOut) return ZVC_TIMEOUT;
    const int value = answer.value == DP_RESULT_UNSUPPORTED ? -1 : answer.value;
    version = value;
    Params().DeviceVersion = value;
    return ZVC_SUCCESS;
}

int CCameraControl::SendCommand(uint32_t message, void* a, void* b, void* c, uint32_t& result) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer =
        CallDriver(static_cast<int>(message), reinterpret_cast<intptr_t>(a),
                   reinterpret_cast<intptr_t>(b), reinterpret_cast<intptr_t>(c));
    // Written on a time-out too, where the busy answer -1 reads as 4294967295, so the status has
    // to be checked before the result.
    result = static_cast<uint32_t>(answer.value);
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

int CCameraControl::GetCameraParams(CAMERA_PARAMS& params) const {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // A copy of the cached record with no exchange: it is as fresh as the last read from the
    // camera.
    params = Params();
    return ZVC_SUCCESS;
}

int CCameraControl::GetCameraParamsEx(CAMERA_PARAMS_EX& params) const {
    if (!IsBound()) return ZVC_NOT_BOUND;
    params = ParamsEx();
    return ZVC_SUCCESS;
}

int CCameraControl::GetFrameParams(FRAME_PARAMS& params) const {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // Built value by value instead of by a struct copy because Current has to be read through
    // LoadShared. The values are matched by position, so their order must follow the declaration
    // of FRAME_PARAMS.
    params = FRAME_PARAMS{m_FrameParams.Start, m_FrameParams.End, m_FrameParams.Total,
                          m_FrameParams.AreaStart, m_FrameParams.AreaEnd, m_FrameParams.AreaTotal,
                          LoadShared(m_FrameParams.Current), m_FrameParams.Trigger, m_FrameParams.Key};
    return ZVC_SUCCESS;
}
