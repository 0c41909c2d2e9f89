// The storage-device side of DeviceIoControl: "\\.\PhysicalDriveN" opened
// with CreateFile and IOCTL_STORAGE_QUERY_PROPERTY answering the standard
// device descriptor, filled from the kernel's block-device attributes.
//
// PhysicalDriveN is the N-th whole disk of /sys/block in name order (loop,
// RAM, compressed-RAM, device-mapper, RAID, network and optical devices are
// not physical drives). Its serial number comes from the device's "serial"
// attribute, else the SCSI unit-serial page (vpd_pg80), else the udev
// database, and is stored in the descriptor the way older drivers report
// it: the serial's bytes swapped in pairs and written as hexadecimal text,
// which DecodeStorageSerialNumber turns back into the serial.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/File.h"
#include "platform/core/WinTypes.h"

#define IOCTL_STORAGE_QUERY_PROPERTY 0x002D1400u

typedef DWORD STORAGE_PROPERTY_ID;
typedef DWORD STORAGE_QUERY_TYPE;
typedef DWORD STORAGE_BUS_TYPE;
#define StorageDeviceProperty 0u
#define PropertyStandardQuery 0u
#define PropertyExistsQuery 1u
#define BusTypeUnknown 0u

struct STORAGE_PROPERTY_QUERY
{
    STORAGE_PROPERTY_ID PropertyId;
    STORAGE_QUERY_TYPE QueryType;
    BYTE AdditionalParameters[1];
};
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12);

// Offsets count from the start of the descriptor; 0 means absent. Texts
// are zero-terminated and lie inside Size.
struct STORAGE_DEVICE_DESCRIPTOR
{
    DWORD Version;
    DWORD Size;
    BYTE DeviceType;
    BYTE DeviceTypeModifier;
    BYTE RemovableMedia;
    BYTE CommandQueueing;
    DWORD VendorIdOffset;
    DWORD ProductIdOffset;
    DWORD ProductRevisionOffset;
    DWORD SerialNumberOffset;
    STORAGE_BUS_TYPE BusType;
    DWORD RawPropertiesLength;
    BYTE RawDeviceProperties[1];
};
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40);

// Whether CreateFile's name is a device name ("\\.\..." or "//./...").
PLATFORM_API bool IsDevicePath(const char* name);
// CreateFile of a device name: "\\.\PhysicalDriveN" gives a device handle
// (close it with CloseHandle) whatever access is asked, since only queries
// are offered; other devices or a drive that does not exist give
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND.
PLATFORM_API HANDLE OpenDevice(const char* name);

// Only IOCTL_STORAGE_QUERY_PROPERTY with StorageDeviceProperty is offered
// (ERROR_INVALID_FUNCTION otherwise): the standard query writes as much of
// the descriptor as fits (at least 8 bytes: Version and Size tell the size
// needed; a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER), the
// exists query writes nothing. *returned is the bytes written.
PLATFORM_API BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                  DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);

// The device's serial in the descriptor's form and back. Decoding: the text
// is read two characters at a time as hexadecimal digits (letters in either
// case, a blank counts as '0'); when a character is not a hexadecimal digit,
// a pair is incomplete, or a byte is neither 0 nor printable, the text
// itself is taken instead, as far as it is printable (a non-printable
// character before its end gives ""). Then the bytes of each pair are
// swapped, a last odd byte is dropped, the result ends at a zero byte and
// leading and trailing blanks are removed.
PLATFORM_API std::string DecodeStorageSerialNumber(const char* text);
PLATFORM_API std::string EncodeStorageSerialNumber(const std::string& serial);

// The serial number of the whole disk named (e.g. "vda", "sda") from the
// block-device attributes under sysRoot (normally "/sys") and the udev
// database under udevRoot ("/run/udev"); "" when none is known. A test
// points the roots at a fixture tree.
PLATFORM_API std::string ReadBlockDeviceSerial(const std::string& disk,
                                               const std::string& sysRoot = "/sys",
                                               const std::string& udevRoot = "/run/udev");
// The whole disks of sysRoot/block in name order (PhysicalDrive0 first).
PLATFORM_API std::vector<std::string> ListPhysicalDisks(const std::string& sysRoot = "/sys");
