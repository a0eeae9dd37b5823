#!/usr/bin/env python3
"""Writes the example firmware images of this folder.

Each image holds a version at one of the six version locations:

  0x82000, 0x86008, 0x108010, 0x3D8010, 0x3DC010: the first four data bytes
      of the record that starts there, stored as b0 b1 b2 b3 for the version
      b2.b3.b0.b1 (two 16-bit halves, the low half first);
  0x86000: data bytes 16 to 19 of a record of at least 20 bytes, in the
      same order.

The images are S-record text (.srec), segmented binary (.sbin), Intel HEX
text (.hex), ELF (.elf), UF2 (.uf2) and DfuSe (.dfu) files; in an ELF file,
the records are its sections, in a UF2 file its blocks' payloads, in a DfuSe
file its elements. One more, signed.hex, holds an MCUboot image header, whose
version `fwver --location 0x10000+20:mcuboot` reads.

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


def ihex_record(kind, offset, data):
    """One Intel HEX record: ':', count, 16-bit address field, type, data and
    checksum (the bytes from the count to the checksum sum to 0)."""
    body = bytes([len(data), offset >> 8, offset & 0xFF, kind]) + data
    return ":%s%02X" % (body.hex().upper(), -sum(body) & 0xFF)


def ihex_image(blocks, base_kind, start=None, line_size=16):
    """An Intel HEX file: the data records (type 00) of `blocks`, cut into
    records of `line_size` bytes, each address split into a base and the
    16-bit address field. Before the first record and wherever the base
    changes stands a base record: type 02 (extended segment address, base =
    value * 16), as objcopy writes below 1 MiB, or type 04 (extended linear
    address, base = value * 65536), as objcopy writes above and srec_cat
    everywhere. Then, with `start`, the type 03 record (the start address,
    as segment and offset) that objcopy writes for an image with an entry
    point, and the end-of-file record (type 01)."""
    lines = []
    base = None
    for address, data in blocks:
        for at in range(0, len(data), line_size):
            here = address + at
            value = (here >> 4) & 0xF000 if base_kind == 2 else here >> 16
            if value != base:
                lines.append(ihex_record(base_kind, 0, value.to_bytes(2, "big")))
                base = value
            offset = here - (value << 4 if base_kind == 2 else value << 16)
            lines.append(ihex_record(0, offset, data[at:at + line_size]))
    if start is not None:
        segment = (start >> 4) & 0xF000
        lines.append(ihex_record(3, 0, struct.pack(">HH", segment, start - (segment << 4))))
    lines.append(ihex_record(1, 0, b""))
    return "\n".join(lines) + "\n"


def elf_image(sections):
    """A small ELF file as a linker writes it for a 32-bit little-endian
    microcontroller: each of `sections` (name, flags, address and bytes) is
    loaded by a segment of its own at the same address, its bytes in the
    file after the file header and the program header table. The section
    header table comes last, after the section of section names:

      ELF header (52 bytes): the magic 7F 'E' 'L' 'F', class 1 (32-bit),
          byte order 1 (little-endian), version 1, then the type 2 (an
          executable), the machine 40 (ARM), version 1, the entry point (the
          first section's address), where the program header table (e_phoff)
          and the section header table (e_shoff) start, the flags (ARM EABI
          version 5), the header's size, the tables' entry sizes (32 and 40)
          and counts, and the index of the section of section names
          (e_shstrndx);
      program headers: PT_LOAD, the offset of its bytes in the file, the
          address they are run at (p_vaddr) and loaded at (p_paddr), their
          size in the file and in memory, flags, alignment;
      section headers: the offset of the name in the section name table,
          the type (1 PROGBITS: bytes in the file; 3 STRTAB), the flags (2
          SHF_ALLOC: occupies memory; 4 SHF_EXECINSTR), the address, the
          offset of the bytes in the file, their size, link, info,
          alignment, entry size. Entry 0 is reserved and all zero.
    """
    header_size, segment_entry, section_entry = 52, 32, 40
    names = b"\0"
    name_at = {}
    for name, _, _, _ in sections:
        name_at[name] = len(names)
        names += name.encode("ascii") + b"\0"
    name_at[".shstrtab"] = len(names)
    names += b".shstrtab\0"

    offset = header_size + segment_entry * len(sections)
    segments = b""
    section_headers = bytes(section_entry)  # entry 0
    contents = b""
    for name, flags, address, data in sections:
        segments += struct.pack("<8I", 1, offset, address, address, len(data), len(data),
                                5 if flags & 4 else 4, 4)  # PT_LOAD, R+X or R
        section_headers += struct.pack("<10I", name_at[name], 1, flags, address, offset,
                                       len(data), 0, 0, 4, 0)
        contents += data
        offset += len(data)
    section_headers += struct.pack("<10I", name_at[".shstrtab"], 3, 0, 0, offset,
                                   len(names), 0, 0, 1, 0)
    contents += names
    offset += len(names)
    padding = -offset % 4
    section_table = offset + padding
    header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header += struct.pack("<HHIIIIIHHHHHH", 2, 40, 1, sections[0][2], header_size,
                          section_table, 0x05000000, header_size, segment_entry,
                          len(sections), section_entry, len(sections) + 2,
                          len(sections) + 1)
    return header + segments + contents + bytes(padding) + section_headers


def mcuboot_header(major, minor, revision, build, image_size):
    """An MCUboot image header of 32 bytes, all little-endian: the magic
    0x96F3B83D, the load address, the header's size, the size of the
    protected TLVs, the image's size, the flags, then at offset 20 the
    version (u8 major, u8 minor, u16 revision, u32 build) and 4 bytes of
    padding."""
    return struct.pack("<IIHHII", 0x96F3B83D, 0, 32, 0, image_size, 0) + \
        struct.pack("<BBHI", major, minor, revision, build) + bytes(4)


def uf2_image(blocks, family):
    """A UF2 file: one 512-byte block per pair of address and payload (at
    most 476 bytes), all little-endian: the magics 0x0A324655 and 0x9E5D5157,
    the flags (0x2000: a family ID is given), the target address, the
    payload's size, the block's number, the count of blocks, the family ID,
    the payload padded with zeros to 476 bytes, and the end magic
    0x0AB16F30."""
    out = b""
    for number, (address, payload) in enumerate(blocks):
        out += struct.pack("<8I", 0x0A324655, 0x9E5D5157, 0x2000, address, len(payload),
                           number, len(blocks), family)
        out += payload.ljust(476, b"\0") + struct.pack("<I", 0x0AB16F30)
    return out


def dfu_crc(data):
    """The CRC of a DFU suffix: CRC-32, reflected, from 0xFFFFFFFF, not
    inverted at the end."""
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xEDB88320 if crc & 1 else crc >> 1
    return crc


def dfuse_image(name, elements):
    """A DfuSe file of one target: the prefix ("DfuSe", version 1, the size
    of the image without the suffix, 1 target), the target's prefix
    ("Target", alternate setting 0, named, the name in 255 bytes, the size
    of its elements and their count), the elements (address, size, bytes),
    and the DFU suffix (bcdDevice, idProduct 0xDF11, idVendor 0x0483 as
    STM32's boot loader has them, bcdDFU 0x011A, "UFD", its length 16 and
    the CRC of every byte before the CRC)."""
    body = b"".join(struct.pack("<II", a, len(d)) + d for a, d in elements)
    target = b"Target" + struct.pack("<BI", 0, 1) + name.ljust(255, b"\0")
    target += struct.pack("<II", len(body), len(elements)) + body
    image = b"DfuSe" + struct.pack("<BIB", 1, 11 + len(target), 1) + target
    image += struct.pack("<4H", 0xFFFF, 0xDF11, 0x0483, 0x011A) + b"UFD\x10"
    return image + struct.pack("<I", dfu_crc(image))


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
    # The image of app.srec as objcopy writes it in Intel HEX: records of 16
    # data bytes, an 02 record for the base 0x80000, the version 1.2.3.4 in
    # the record at 0x82000 (address field 2000), a start address record.
    "app.hex": ihex_image([(0x80000, code(64, 1)),
                           (0x82000, version_bytes(1, 2, 3, 4) + code(12, 2))], 2, 0x80000),
    # An ELF file as a linker writes it: a section .text at 0x80000 and a
    # section .fw_version at 0x82000 that holds the version 2.0.1.9, its
    # bytes at file offset 132.
    "fw.elf": elf_image([(".text", 6, 0x80000, code(16, 11)),
                         (".fw_version", 2, 0x82000, version_bytes(2, 0, 1, 9))]),
    # The image of app.srec in a UF2 file for the RP2040 (family 0xE48BFF56):
    # its block at 0x82000 holds the version 1.2.3.4.
    "app.uf2": uf2_image([(0x80000, code(64, 1)),
                          (0x82000, version_bytes(1, 2, 3, 4) + code(12, 2))], 0xE48BFF56),
    # The image of app.srec as an STM32 DfuSe file: two elements, the second
    # at 0x82000.
    "app.dfu": dfuse_image(b"Internal Flash", [(0x80000, code(64, 1)),
                                              (0x82000, version_bytes(1, 2, 3, 4) + code(12, 2))]),
    # An image for MCUboot's slot at 0x10000, its header with the version
    # 1.2.3+4, as srec_cat writes it in Intel HEX with -Output_Block_Size 32:
    # a 04 record for the base 0x10000, then records of 32 data bytes.
    "signed.hex": ihex_image([(0x10000, mcuboot_header(1, 2, 3, 4, 32) + code(32, 12))], 4,
                             line_size=32),
}


def main():
    for name, content in IMAGES.items():
        data = content.encode("ascii") if isinstance(content, str) else content
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
