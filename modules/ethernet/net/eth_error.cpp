/*
 * Turns a packed error code into readable text for diagnostics. Three constant tables pair numbers
 * with names, one table for each part of the code; EthErrorText cuts the code up, looks up each
 * part and joins the names with commas. Nothing here changes at run time, so calls from several
 * threads do not disturb each other.
 */
#include "modules/ethernet/net/eth_error.h"

namespace kdx::eth {

namespace {

struct Name {
    uint8_t number;
    const char* text;
};

// The numbers repeat those of EthOperation by hand, so a new operation needs a row here too, or
// its name comes out empty.
constexpr Name kOperations[] = {
    {0x00, "NONE"},          {0x01, "NETWORK_INIT"},    {0x02, "NETWORK_SENDUDP"}, {0x03, "NETWORK_ACCEPT"},
    {0x04, "NETWORK_RECVUDP"}, {0x11, "SOCKET_SEND"},   {0x12, "SOCKET_RECV"},     {0x21, "IO_CONTROL"},
    {0x31, "CAMERA_IO"},     {0x32, "CAMERA_INIT"},     {0x33, "CAMERA_TERM"},     {0x34, "CAMERA_CONNECT"},
    {0x35, "CAMERA_GETPROPERTY"}, {0x36, "CAMERA_CHECK"}, {0x41, "COMMAND_CHECK"}, {0x42, "COMMAND_SETTING"},
    {0x43, "COMMAND_COMMAND"}, {0x44, "COMMAND_GREET"}, {0x51, "INIT"},            {0x52, "TERM"},
    {0x53, "IOCONTROL"},     {0x54, "ERROR_STRING"},    {0x55, "GET_PROPERTY"},
};

constexpr Name kComponents[] = {
    {0, "NONE"}, {1, "NETWORK"}, {2, "SOCKET"}, {3, "LIB"},    {4, "EVENT"},
    {5, "THREAD"}, {6, "COMMAND"}, {7, "CAMERA"}, {8, "DRIVER"},
};

constexpr Name kKinds[] = {
    {0x00, "NONE"},          {0x01, "INIT"},          {0x02, "TERM"},          {0x03, "SOCKET"},
    {0x04, "BIND"},          {0x05, "LISTEN"},        {0x06, "ACCEPT"},        {0x07, "SELECT"},
    {0x08, "RECV"},          {0x09, "SEND"},          {0x0A, "SENDTO"},        {0x0B, "SETSOCKOPT"},
    {0x0C, "CONNECT"},       {0x0D, "FORCECLOSE"},    {0x0E, "RECVFROM"},      {0x11, "GETPAHSE"},
    {0x12, "GETTYPE"},       {0x13, "GETDETAIL"},     {0x14, "NOBUFFER"},      {0x15, "NOENOUGHBUFFER"},
    {0x16, "MISS"},          {0x21, "INVALID_INDEX"}, {0x22, "INVALID_SIZE"},  {0x23, "INVALID_VALUE"},
    {0x24, "INVALID_STATE"}, {0x31, "TIMEOUT"},       {0x32, "ABANDONED"},     {0x33, "CREATE"},
    {0x34, "CLOSE"},         {0x35, "WRITE"},         {0x36, "READ"},          {0x37, "OPEN"},
};

// A miss gives an empty string rather than null, because EthErrorText builds a std::string from
// the result.
template <size_t N>
const char* Lookup(const Name (&table)[N], uint32_t number) {
    for (const Name& n : table)
        if (n.number == number) return n.text;
    return "";
}

}  // namespace

// 0x12000623 splits into 0x12, 6 and 0x23 and gives "SOCKET_RECV, COMMAND, INVALID_VALUE"; 0 gives
// "NONE, NONE, NONE". Bits 16 to 23 are not looked at.
std::string EthErrorText(EthErrorCode code) {
    return std::string(Lookup(kOperations, code >> 24)) + ", " + Lookup(kComponents, (code >> 8) & 0xFF) + ", " +
           Lookup(kKinds, code & 0xFF);
}

}  // namespace kdx::eth
