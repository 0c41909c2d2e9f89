/*
 * Answers Windows storage property queries from what Linux publishes about block devices.
 * OpenDevice turns a PhysicalDrive number into an entry of the sorted disk list and returns a
 * handle object holding the disk's name. DeviceIoControl looks that name up under /sys and builds
 * a descriptor with vendor, model and serial number, the serial going through
 * ReadBlockDeviceSerial and then EncodeStorageSerialNumber. DecodeStorageSerialNumber is the
 * reverse step for the reader of a descriptor. No device node is opened; the data comes from small
 * text and attribute files.
 */
#include "platform/core/StorageDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/HexDigits.h"
#include "platform/core/Sync.h"

namespace
{
class CDeviceObject : public CKernelObject
{
public:
    bool TryAcquire() override { return true; }
    std::string disk;
};

// The cast back is valid only if the handle was made from a CKernelObject pointer, which is why
// OpenDevice converts to that base first. Handles to other kinds of kernel object give null.
CDeviceObject* AsDevice(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<CDeviceObject*>(static_cast<CKernelObject*>(h));
}

// At most limit bytes of a small attribute file; "" when it cannot be read.
std::string ReadSmall(const std::string& path, size_t limit = 4096)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, and the check below then skips whatever
    // isn't a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    struct stat st;
    std::string out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        char buf[4096];
        ssize_t n;
        while (out.size() < limit &&
               (n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()))) > 0)
            out.append(buf, (size_t)n);
    }
    ::close(fd);
    return out;
}

// Zero bytes are stripped at both ends along with blanks, since fixed-width attributes may be
// padded with either; those in the middle stay.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r' || s[b] == 0))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r' ||
                     s[e - 1] == 0))
        --e;
    return s.substr(b, e - b);
}

// An empty string passes, so callers that need a value test for that separately.
bool Printable(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

bool IsPhysical(const std::string& name)
{
    static const char* const skip[] = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"};
    // These are prefixes, so "loop" rules out loop0 and "md" rules out md127.
    for (const char* p : skip)
        if (name.rfind(p, 0) == 0)
            return false;
    return true;
}

// A blank counts as the digit 0 in a serial number's hexadecimal form.
int HexDigit(char c)
{
    return c == ' ' ? 0 : hexdigits::Value(c);
}
} // namespace

bool IsDevicePath(const char* name)
{
    // Evaluation stops at the first mismatch, so a short name isn't read past its terminator. A
    // true result also guarantees the four characters that OpenDevice skips.
    return name && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
           name[2] == '.' && (name[3] == '\\' || name[3] == '/');
}

std::vector<std::string> ListPhysicalDisks(const std::string& sysRoot)
{
    std::vector<std::string> disks;
    std::string block = sysRoot + "/block";
    DIR* dir = ::opendir(block.c_str());
    if (!dir)
        return disks;
    while (struct dirent* e = ::readdir(dir))
    {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !IsPhysical(name))
            continue;
        struct stat st;
        // A whole disk of a real device has a "device" link.
        if (::stat((block + "/" + name + "/device").c_str(), &st) == 0)
            disks.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order, and the position in this list is the PhysicalDrive number. The
    // order is by text: nvme0n1 precedes sda, and sdaa precedes sdb.
    std::sort(disks.begin(), disks.end());
    return disks;
}

std::string ReadBlockDeviceSerial(const std::string& disk, const std::string& sysRoot,
                                  const std::string& udevRoot)
{
    // The name becomes part of a path, so one with a slash or a leading dot is refused before it
    // can point elsewhere.
    if (disk.empty() || disk.find('/') != std::string::npos || disk[0] == '.')
        return std::string();
    std::string base = sysRoot + "/block/" + disk;
    // The sources are tried in turn: the serial attributes, the SCSI page, then the udev database.
    // An empty or unprintable value moves on to the next.
    for (const char* attr : {"/device/serial", "/serial"})
    {
        std::string s = Trim(ReadSmall(base + attr, 256));
        if (!s.empty() && Printable(s))
            return s;
    }
    // SCSI page 0x80: byte 1 is the page code, bytes 2-3 the length.
    std::string page = ReadSmall(base + "/device/vpd_pg80", 512);
    if (page.size() > 4 && (unsigned char)page[1] == 0x80)
    {
        // The length is big-endian: bytes 00 14 (hex) mean 20 characters from byte 4 on. It is cut
        // to the bytes really read, in case the page claims more.
        size_t n = ((size_t)(unsigned char)page[2] << 8) | (unsigned char)page[3];
        std::string s = Trim(page.substr(4, std::min(n, page.size() - 4)));
        if (!s.empty() && Printable(s))
            return s;
    }
    std::string dev = Trim(ReadSmall(base + "/dev", 64)); // "major:minor"
    if (!dev.empty() && dev.find('/') == std::string::npos)
    {
        std::string db = ReadSmall(udevRoot + "/data/b" + dev, 65536);
        const std::string key = "E:ID_SERIAL_SHORT=";
        size_t at = 0;
        while ((at = db.find(key, at)) != std::string::npos)
        {
            // The key counts only at the start of a line, so the same text inside another
            // property's value is passed over.
            if (at == 0 || db[at - 1] == '\n')
            {
                size_t end = db.find('\n', at);
                std::string s = Trim(db.substr(
                    at + key.size(), end == std::string::npos ? end : end - at - key.size()));
                if (!s.empty() && Printable(s))
                    return s;
            }
            at += key.size();
        }
    }
    return std::string();
}

std::string EncodeStorageSerialNumber(const std::string& serial)
{
    // Each pair of characters is swapped and written in hexadecimal: "ABC" is padded to "ABC ",
    // becomes "BA C" and comes out as 42412043.
    std::string s = serial;
    if (s.size() % 2)
        s += ' '; // the decoder drops a lone last byte and trims blanks
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2)
        for (unsigned char c : {(unsigned char)s[i + 1], (unsigned char)s[i]})
            hexdigits::AppendByte(out, c, true);
    return out;
}

std::string DecodeStorageSerialNumber(const char* text)
{
    if (!text)
        return std::string();
    std::string in = text;
    std::string bytes;
    bool hex = in.size() % 2 == 0;
    for (size_t i = 0; hex && i < in.size(); i += 2)
    {
        // Text counts as hexadecimal only if each pair gives a printable byte or zero. "BADC" has
        // valid digits, but 0xBA isn't printable, so it is taken as plain text and only swapped,
        // to "ABCD".
        int hi = HexDigit(in[i]), lo = HexDigit(in[i + 1]);
        unsigned char b = (unsigned char)(hi * 16 + lo);
        if (hi < 0 || lo < 0 || (b != 0 && (b < 0x20 || b > 0x7E)))
            hex = false;
        else
            bytes += (char)b;
    }
    if (!hex)
    {
        bytes.clear();
        for (unsigned char c : in)
        {
            if (c < 0x20 || c > 0x7E)
                return std::string();
            bytes += (char)c;
        }
    }
    if (bytes.size() % 2)
        bytes.pop_back();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    // The cut at the first zero comes after the swap, as before it a terminator could stand ahead
    // of the last character.
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    size_t b = bytes.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    return bytes.substr(b, bytes.find_last_not_of(' ') - b + 1);
}

HANDLE OpenDevice(const char* name)
{
    if (!IsDevicePath(name))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const char* rest = name + 4;
    static const char kDrive[] = "PhysicalDrive";
    if (strncasecmp(rest, kDrive, sizeof kDrive - 1) == 0)
    {
        const char* num = rest + sizeof kDrive - 1;
        char* end = nullptr;
        errno = 0;
        // strtoul would accept blanks and a sign, so the first character must be a digit.
        // Otherwise end stays null and the test below fails, as it does for trailing text such as
        // "1x" or an overflowing number.
        unsigned long n = *num >= '0' && *num <= '9' ? strtoul(num, &end, 10) : ~0UL;
        std::vector<std::string> disks = ListPhysicalDisks();
        if (end && !*end && errno == 0 && n < disks.size())
        {
            auto* dev = new CDeviceObject;
            dev->disk = disks[n];
            SetLastError(ERROR_SUCCESS);
            return static_cast<CKernelObject*>(dev);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD returned, LPOVERLAPPED overlapped)
{
    // Zeroed first, so the count is also 0 after a failure or an existence query.
    if (returned)
        *returned = 0;
    CDeviceObject* dev = AsDevice(device);
    if (!dev)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (code != IOCTL_STORAGE_QUERY_PROPERTY || !in || inSize < 8)
    {
        SetLastError(code == IOCTL_STORAGE_QUERY_PROPERTY ? ERROR_INVALID_PARAMETER
                                                          : ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Only 8 bytes are copied, so nothing in q beyond PropertyId and QueryType may be read.
    STORAGE_PROPERTY_QUERY q;
    memcpy(&q, in, 8);
    if (q.PropertyId != StorageDeviceProperty ||
        (q.QueryType != PropertyStandardQuery && q.QueryType != PropertyExistsQuery))
    {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (q.QueryType == PropertyExistsQuery)
        return TRUE;

    std::string vendor = Trim(ReadSmall("/sys/block/" + dev->disk + "/device/vendor", 256));
    std::string model = Trim(ReadSmall("/sys/block/" + dev->disk + "/device/model", 256));
    std::string serial = EncodeStorageSerialNumber(ReadBlockDeviceSerial(dev->disk));
    std::string removable = Trim(ReadSmall("/sys/block/" + dev->disk + "/removable", 16));
    if (!Printable(vendor))
        vendor.clear();
    if (!Printable(model))
        model.clear();
    // Layout: the fixed part, then vendor, product, revision and serial,
    // each zero-terminated.
    std::string tail;
    STORAGE_DEVICE_DESCRIPTOR d = {};
    d.Version = sizeof d;
    // The offset is taken before the text is added and counts from the start of the descriptor.
    // With vendor "ATA" the product starts 4 bytes after the vendor, terminator included.
    auto addText = [&](const std::string& s, DWORD* offset)
    {
        *offset = (DWORD)(offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties) + tail.size());
        tail += s;
        tail += '\0';
    };
    addText(vendor, &d.VendorIdOffset);
    addText(model, &d.ProductIdOffset);
    addText("", &d.ProductRevisionOffset);
    // Without a serial number its offset stays 0, rather than pointing at an empty string.
    if (!serial.empty())
        addText(serial, &d.SerialNumberOffset);
    d.RemovableMedia = removable == "1";
    d.BusType = BusTypeUnknown;
    d.Size = (DWORD)(offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties) + tail.size());
    // The structure may end in padding after RawDeviceProperties, so very short texts could give
    // less than its full size; the image is filled up with zeros.
    if (d.Size < sizeof d)
        d.Size = sizeof d;
    std::string image((const char*)&d, offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties));
    image += tail;
    image.resize(d.Size, '\0');
    if (!out || outSize < 8)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A short buffer gets the beginning of the descriptor and the call still succeeds. A caller
    // can pass 8 bytes, read Size from them and ask again with enough room.
    DWORD n = std::min<DWORD>(outSize, (DWORD)image.size());
    memcpy(out, image.data(), n);
    if (returned)
        *returned = n;
    return TRUE;
}
