#!/usr/bin/env python3
"""Writes the example firmware images of this folder.

Each image holds a version at one of the six version locations:

  0x82000, 0x86008, 0x108010, 0x3D8010, 0x3DC010: the first four data bytes
      of the record that starts there, stored as b0 b1 b2 b3 for the version
      b2.b3.b0.b1 (two 16-bit halves, the low half first);
  0x86000: data bytes 16 to 19 of a record of at least 20 bytes, in the
      same order.

Run it from anywhere: python3 examples/make_examples.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def version_bytes(major, minor, patch, build):
    """The four stored bytes of a version."""
    return bytes([patch, build, major, minor])


def srec_line(kind, address, data):
    """One S-record line: S<kind>, count, address, data and checksum."""
    address_bytes = {0: 2, 1: 2, 2: 3, 3: 4, 5: 2, 7: 4, 8: 3, 9: 2}[kind]
    body = bytes([address_bytes + len(data) + 1])
    body += address.to_bytes(address_bytes, "big") + data
    checksum = 0xFF - (sum(body) & 0xFF)
    return "S%d%s%02X" % (kind, body.hex().upper(), checksum)


def srec_image(kind, blocks, end_kind, line_end="\n", line_size=16):
    """An S-record file: a header line, the data lines of `blocks` (pairs of
    start address and bytes, cut into lines of `line_size` bytes) and an end
    line."""
    lines = [srec_line(0, 0, b"fwver example")]
    for start, data in blocks:
        for at in range(0, len(data), line_size):
            lines.append(srec_line(kind, start + at, data[at:at + line_size]))
    lines.append(srec_line(end_kind, 0, b""))
    return line_end.join(lines) + line_end


def sbin_record(address, data):
    """One segmented binary record: 2 bytes not interpreted, the address and
    the data length (both 32-bit little-endian), 4 bytes not interpreted."""
    return b"\xC3\x3C" + struct.pack("<II", address, len(data)) + b"\0\0\0\0" + data


def sbin_image(records):
    """A segmented binary file: a 2-byte lead-in, then the records."""
    return b"\x5A\xA5" + b"".join(sbin_record(a, d) for a, d in records)


def code(size, seed):
    """Bytes that stand in for program code."""
    return bytes((seed * 7 + i * 13) & 0xFF for i in range(size))


IMAGES = {
    # S2 lines, version 1.2.3.4 at 0x82000, after some code.
    "app.srec": srec_image(2, [(0x80000, code(64, 1)),
                               (0x82000, version_bytes(1, 2, 3, 4) + code(12, 2))], 8),
    # S3 lines, version 2.10.0.7 at 0x3DC010.
    "boot.srec": srec_image(3, [(0x3D0000, code(48, 3)),
                                (0x3DC010, version_bytes(2, 10, 0, 7))], 7),
    # Carriage returns and line feeds, lines of 32 bytes, version 10.20.30.40
    # in bytes 16 to 19 of the line at 0x86000.
    "radio.srec": srec_image(2, [(0x84000, code(32, 9)),
                                 (0x86000, code(16, 4) + version_bytes(10, 20, 30, 40))],
                             8, "\r\n", 32),
    # Version 3.0.1.12 at 0x108010, after a record elsewhere.
    "main.sbin": sbin_image([(0x100000, code(256, 5)),
                             (0x108010, version_bytes(3, 0, 1, 12))]),
    # Version 255.0.12.3 in a 24-byte record at 0x86000.
    "dsp.sbin": sbin_image([(0x86000, code(16, 6) + version_bytes(255, 0, 12, 3) + code(4, 7))]),
    # No record at a version location: it gives no line in the report.
    "blank.sbin": sbin_image([(0x1000, code(32, 8))]),
    # The version 4.5.6.7 in bytes 16 to 19 at 0x86000, but written in lines
    # of 16 data bytes, as objcopy writes by default: the line at 0x86000 is
    # too short to hold it, and the file gives no line in the report
    # (`fwver -v` tells why).
    "short.srec": srec_image(2, [(0x86000, code(16, 10) + version_bytes(4, 5, 6, 7))], 8),
}


def main():
    for name, content in IMAGES.items():
        data = content.encode("ascii") if isinstance(content, str) else content
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
