/*
 * Checks the two things a machine is recognised by here: the serial of its first disk and its list
 * of network adapters. Fixed tables and a made-up sysfs and udev tree pin the decoding and lookup
 * rules. The real-machine tests then make the Windows-style calls and, for the disk, compare the
 * answer with the same helpers. A serial goes from block device attributes into an encoded
 * descriptor field and back out through the decoder. Adapter records are laid out in a caller's
 * buffer whose needed size comes from a first call that overflows.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/core/Adapters.h"
#include "platform/core/StorageDevice.h"
#include "platform/core/Sync.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Text that reads as hexadecimal is decoded first, unless that yields bytes such as 0xAB or 0x01;
// then the characters themselves are used. Either way neighbours are swapped in pairs. "5744"
// becomes "WD" and then "DW", while "WD-X" is not hexadecimal and swaps directly to "DWX-".
TEST(MachineIdentity, DiskSerialDecodingTable)
{
    // In the "  4142" case the text reads as 004142, giving bytes 00 41 42. The 42 has no partner
    // and is dropped, the swap gives 41 00, and the zero byte ends the string after "A".
    struct Case
    {
        std::string text, serial;
    } cases[] = {
        {"5744", "DW"},           // hexadecimal, then swapped
        {"2020574d2d44", "MWD-"}, // leading blanks trimmed
        {"  4142", "A"},          // blanks read as '0'; odd byte dropped
        {"57444a4b", "DWKJ"},
        {"57444A4B", "DWKJ"}, // either case
        {"ABCD", "BADC"},     // 0xAB is not printable: the text itself
        {"WD-X", "DWX-"},
        {"S1234", "1S32"}, // odd length: the last character is dropped
        {"ABC", "BA"},
        {"  S1", "1S"},
        {"0102", "1020"}, // control bytes are not a serial
        {std::string("AB\x01"
                     "CD"),
         ""}, // non-printable before the end
        {"", ""},
        {"    ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeStorageSerialNumber(c.text.c_str()), c.serial) << "'" << c.text << "'";
    EXPECT_EQ(DecodeStorageSerialNumber(nullptr), "");

    // What the stand-in stores decodes back to the serial, whatever it holds.
    for (std::string s : {"10486296635780814162", "WD-WCAV12345", "S3Z9NB0K123456X", "A", "ab cd"})
        EXPECT_EQ(DecodeStorageSerialNumber(EncodeStorageSerialNumber(s).c_str()), s) << s;
}

// Both directory roots are passed in, so the lookup runs on a temporary tree and gives the same
// result on a host with no such disks.
TEST(MachineIdentity, DiskSerialFromBlockDeviceAttributes)
{
    TempDir root;
    std::string sys = root.file("sys"), udev = root.file("udev");
    // An ASSERT inside a lambda returns from the lambda only, so a folder that can't be made is
    // reported but the test goes on.
    auto disk = [&](const std::string& name, bool device)
    { ASSERT_TRUE(CreateFolderPath(sys + "/block/" + name + (device ? "/device" : ""), false)); };
    disk("vda", true);
    disk("sda", true);
    disk("nvme0n1", true);
    disk("sdb", true);
    disk("loop0", true);
    disk("zram0", true);
    disk("dm-0", false);
    disk("sr0", true);
    disk("xyz", false); // no device link
    // The result is sorted by name, not by creation order. loop0, zram0 and sr0 have a device
    // entry and are still left out, so that entry is necessary but not sufficient.
    EXPECT_EQ(ListPhysicalDisks(sys), (std::vector<std::string>{"nvme0n1", "sda", "sdb", "vda"}));

    WriteFileBytes(sys + "/block/vda/serial", "10486296635780814162\n");
    WriteFileBytes(sys + "/block/nvme0n1/device/serial", "  S3Z9NB0K123456X     \n");
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal at once.
    // The last header byte, 0x0c, is 12: two blanks plus the ten characters of "WD-WCAV123".
    std::string page = std::string("\x00\x80\x00\x0c", 4) + "  WD-WCAV123";
    WriteFileBytes(sys + "/block/sda/device/vpd_pg80", page);
    // sdb has no serial attribute of its own, so its device number 8:16 leads to the udev record
    // b8:16. There the short serial wins over ID_SERIAL, although ID_SERIAL comes first.
    WriteFileBytes(sys + "/block/sdb/dev", "8:16\n");
    ASSERT_TRUE(CreateFolderPath(udev + "/data", false));
    WriteFileBytes(udev + "/data/b8:16",
                   "S:disk/by-id/x\nE:ID_SERIAL=Maker_Z_123\nE:ID_SERIAL_SHORT=Z123\n");
    // Each disk keeps its serial in a different place, so each row exercises another source. The
    // last two rows must give an empty string: one disk has no attributes, the other name would
    // climb out of the block folder.
    struct Case
    {
        const char* disk;
        const char* serial;
    } cases[] = {
        {"vda", "10486296635780814162"},
        {"nvme0n1", "S3Z9NB0K123456X"},
        {"sda", "WD-WCAV123"},
        {"sdb", "Z123"},
        {"xyz", ""},
        {"../etc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBlockDeviceSerial(c.disk, sys, udev), c.serial) << c.disk;
    // A serial with control characters is not taken.
    WriteFileBytes(sys + "/block/vda/serial", "ab\x01"
                                              "cd");
    // The literal above is split because a \x escape takes in every hex digit after it, and "cd"
    // would become part of the byte. vda has no other source in this tree, so refusing the text
    // leaves nothing.
    EXPECT_EQ(ReadBlockDeviceSerial("vda", sys, udev), "");
}

TEST(MachineIdentity, PhysicalDriveOfThisMachine)
{
    HANDLE h = CreateFile("\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    // Drive number 0 has to be the first name in this sorted list; the serial comparison below
    // relies on that.
    std::vector<std::string> disks = ListPhysicalDisks();
    if (disks.empty())
    {
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        GTEST_SKIP() << "no physical disk on this machine";
    }
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    STORAGE_PROPERTY_QUERY q = {StorageDeviceProperty, PropertyStandardQuery, {0}};
    std::vector<BYTE> buf(10240);
    DWORD got = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, buf.data(),
                                (DWORD)buf.size(), &got, nullptr));
    STORAGE_DEVICE_DESCRIPTOR d;
    // Copying the header out avoids reading a struct through a pointer into a byte buffer.
    memcpy(&d, buf.data(), sizeof d);
    EXPECT_EQ(got, d.Size);
    std::string serial = ReadBlockDeviceSerial(disks[0]);
    // An offset of zero is how the descriptor says that there is no serial.
    if (serial.empty())
        EXPECT_EQ(d.SerialNumberOffset, 0u);
    else
    {
        ASSERT_GT(got, 40u);
        ASSERT_GT(d.SerialNumberOffset, 0u);
        // The offset must lie within the bytes returned before it is added to the buffer pointer,
        // hence ASSERT and not EXPECT.
        ASSERT_LT(d.SerialNumberOffset, got);
        EXPECT_EQ(DecodeStorageSerialNumber((const char*)buf.data() + d.SerialNumberOffset),
                  serial);
    }
    // A buffer too small for the header, other codes, a bad handle.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, buf.data(), 4, &got,
                                 nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Eight bytes is enough for a partial answer: the call succeeds and reports just what fitted,
    // whereas four bytes above is an error.
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, buf.data(), 8, &got,
                                nullptr));
    EXPECT_EQ(got, 8u);
    EXPECT_FALSE(DeviceIoControl(h, 0x70000, &q, sizeof q, buf.data(), 512, &got, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(DeviceIoControl(INVALID_HANDLE_VALUE, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q,
                                 buf.data(), 512, &got, nullptr));
    // A drive name needs a number, with nothing after it, that matches an existing disk. The error
    // is read right after the open, before another call can replace it.
    for (const char* bad :
         {"\\\\.\\PhysicalDrive99", "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive0x", "\\\\.\\C:"})
    {
        EXPECT_EQ(CreateFile(bad, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
            << bad;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << bad;
    }
}

// Three addresses on eth0 need two extra nodes, since the first sits inside the adapter record
// itself. With wlan0 that makes two records and two nodes.
TEST(MachineIdentity, AdapterListLayout)
{
    std::vector<AdapterRecord> in(2);
    in[0].name = "eth0";
    in[0].index = 2;
    in[0].hardware = {0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF};
    in[0].addresses = {
        {"192.168.1.20", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.0.0.0"}};
    in[1].name = "wlan0";
    in[1].index = 3;
    in[1].hardware = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; // more than 8 bytes: 8 kept

    ULONG size = 640;
    std::vector<unsigned char> small(640);
    EXPECT_EQ(BuildAdapterList(in, (PIP_ADAPTER_INFO)small.data(), &size),
              (DWORD)ERROR_BUFFER_OVERFLOW);
    // The size argument goes in as the capacity and comes back as the need, so it is set again
    // before each attempt.
    ULONG need = size;
    EXPECT_EQ(need, 2 * sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING));
    // One byte short still overflows; the size asked for fits exactly.
    std::vector<unsigned char> buf(need + 64, 0xEE);
    size = need - 1;
    EXPECT_EQ(BuildAdapterList(in, (PIP_ADAPTER_INFO)buf.data(), &size),
              (DWORD)ERROR_BUFFER_OVERFLOW);
    size = need;
    ASSERT_EQ(BuildAdapterList(in, (PIP_ADAPTER_INFO)buf.data(), &size), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(buf[need], 0xEE); // nothing written past the size

    // Every link must point into the caller's buffer, so the list lives exactly as long as that
    // buffer and must not be used after it moves.
    auto inside = [&](const void* p)
    { return p >= (const void*)buf.data() && p < (const void*)(buf.data() + need); };
    auto* a = (PIP_ADAPTER_INFO)buf.data();
    EXPECT_STREQ(a->AdapterName, "eth0");
    EXPECT_EQ(a->AddressLength, 6u);
    EXPECT_EQ(a->Address[3], 0xAB);
    EXPECT_EQ(a->Type, (UINT)MIB_IF_TYPE_ETHERNET);
    std::vector<std::string> addrs;
    for (PIP_ADDR_STRING s = &a->IpAddressList; s; s = s->Next)
    {
        EXPECT_TRUE(inside(s));
        addrs.push_back(s->IpAddress.String);
    }
    EXPECT_EQ(addrs, (std::vector<std::string>{"192.168.1.20", "10.0.0.5", "10.0.0.6"}));
    EXPECT_STREQ(a->IpAddressList.IpMask.String, "255.255.255.0");
    ASSERT_TRUE(inside(a->Next));
    PIP_ADAPTER_INFO b = a->Next;
    EXPECT_STREQ(b->AdapterName, "wlan0");
    EXPECT_EQ(b->AddressLength, 8u);
    EXPECT_STREQ(b->IpAddressList.IpAddress.String, "0.0.0.0");
    EXPECT_EQ(b->IpAddressList.Next, nullptr);
    EXPECT_EQ(b->Next, nullptr);

    EXPECT_EQ(BuildAdapterList({}, (PIP_ADAPTER_INFO)buf.data(), &size), (DWORD)ERROR_NO_DATA);
    EXPECT_EQ(BuildAdapterList(in, nullptr, nullptr), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(MachineIdentity, AdaptersOfThisMachine)
{
    // The caller's way: 640 bytes first, then the size asked for.
    ULONG size = 640;
    std::vector<unsigned char> buf(size);
    DWORD r = GetAdaptersInfo((PIP_ADAPTER_INFO)buf.data(), &size);
    if (r == ERROR_BUFFER_OVERFLOW)
    {
        // Growing the vector may move it, which is harmless here because the list is built afresh
        // by the second call.
        buf.resize(size);
        r = GetAdaptersInfo((PIP_ADAPTER_INFO)buf.data(), &size);
    }
    if (r == ERROR_NO_DATA)
        GTEST_SKIP() << "no network adapter besides loopback";
    ASSERT_EQ(r, (DWORD)ERROR_SUCCESS);
    for (auto* a = (PIP_ADAPTER_INFO)buf.data(); a; a = a->Next)
    {
        EXPECT_NE(std::string(a->AdapterName), "lo");
        EXPECT_LE(a->AddressLength, 8u);
        for (PIP_ADDR_STRING s = &a->IpAddressList; s; s = s->Next)
        {
            in_addr x;
            EXPECT_EQ(inet_pton(AF_INET, s->IpAddress.String, &x), 1) << s->IpAddress.String;
            EXPECT_NE(std::string(s->IpAddress.String), "127.0.0.1");
        }
    }
}
