// The terminal identity sent in every request header: station, disk (or
// volume) serial and the local address with the adapter's hardware address.
#pragma once

#include "platform/core/CString.h"
#include "session/ProgramState.h"

namespace OrloComm
{
class CStdFixComm;
}

// g_strMachineInfo (ProgramState.h): "W%s,%s,%s" of station, serial and
// L-text.

// Writes "L%s,%s" of the connection socket's local address and the 12 hex
// digits of the matching adapter's hardware address (twelve zeros when no
// adapter matched: FALSE). The buffer holds at least 64 bytes.
BOOL GetMachineAddress(OrloComm::CStdFixComm* comm, char* buffer, int size);
// The serial number of the first physical drive into buffer; 0 on success,
// -1 when none could be read (buffer empty).
int GetDiskSerialNumber(char* buffer, int size);
// The serial text of a storage descriptor as the drive reports it: read as
// pairs of hex digits when it is hex, else taken as text; the bytes of each
// pair swapped (an odd last character dropped), blanks trimmed. Empty when a
// non-printable character stops it.
CString DecodeDiskSerial(const char* reported);
// Builds g_strMachineInfo when it is still empty (after a connection).
void BuildMachineInfo(OrloComm::CStdFixComm* comm);
