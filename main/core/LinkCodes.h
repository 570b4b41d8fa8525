#pragma once

// Codes of the error reports of the link and its drivers (the `error`
// signals); texts in errorText(). Several names may share a code when the
// receivers tell the cases apart by the info text.
namespace LinkError {
enum : int {
    // A hardware-triggered scan waited longer than its trigger time-out.
    TriggerTimeout = 3,
    // The software trigger could not be enabled or armed.
    TriggerError = 4,
    IdMismatch = 6,
    // A series V00 error byte; the info is the packed status code.
    V00Status = 7,
    // A series Z20 event register; the info is the packed status code.
    Z20Status = 8,
    // An HYV error code; the info is the analyzer's code as digits.
    HyvError = 9,
    // The built-in RGA gave no ID (info "1000").
    EmbeddedRgaIdTimeout = 9,
    ConnectionRefused = 101,
    RemoteHostClosed = 102,
    HostNotFound = 103,
    SocketError = 104,
    SerialError = 106,
    ConnectionTimeout = 107,
    LoginRefused = 108,
    LoginIdFailed = 109,
    // A command the driver's table does not allow; the info is the line.
    InvalidCommand = 110,
    BusyTimeout = 112,
    IdleTimeout = 113,
    // Bytes nobody asked for, an overlong reply or scan data that stay bad.
    UnexpectedData = 114,
    // A query or scan given up once its retries on invalid replies are spent;
    // the info names the instrument ("RGA", "HYV"). The user is told, once
    // until a reply is good again.
    RetriesSpent = 114,
    NoDriver = 115,
    UnsupportedOperation = 210,
};
}

// The login and connection state of the link and of every driver.
enum LinkState {
    LinkIdle = 0,
    AwaitingName = 1,
    AwaitingPassword = 2,
    AwaitingWelcome = 3,
    AwaitingRgaId = 4,
    AwaitingDeviceId = 5,
    LoginFailed = 6,
    LoggedIn = 7
};

// Codes the facade reports through DeviceManager::error; texts in errorText().
namespace ScanError {
enum : int {
    HwTriggerTimeout = 3,
    HwTriggerError = 4,
    // A script line that no instrument can take, or a script paused on an
    // instrument error.
    ScriptStalled = 110,
    Unsupported = 210,
};
}
