#!/usr/bin/env python3
"""Reads a ZIP file with Python's zipfile and prints what the archive tests check, as JSON.

usage: zip_read_back.py ARCHIVE [--contents]
With --contents every entry is read back (CRC checked by zipfile) and its raw deflate
data is compared with zlib's level-1 output for the same content.
"""
import hashlib
import json
import struct
import sys
import zlib
import zipfile


def extra_fields(extra):
    fields, i = [], 0
    while i + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, i)
        fields.append({"tag": tag, "data": extra[i + 4:i + 4 + size].hex()})
        i += 4 + size
    return fields


def raw_data(f, info):
    f.seek(info.header_offset)
    header = f.read(30)
    name_len, extra_len = struct.unpack_from("<HH", header, 26)
    local_extra_start = info.header_offset + 30 + name_len
    f.seek(local_extra_start)
    local_extra = f.read(extra_len)
    return local_extra, header


def main():
    path = sys.argv[1]
    with_contents = "--contents" in sys.argv
    out = {"entries": []}
    with open(path, "rb") as f:
        data_tail = f.seek(0, 2)
        f.seek(max(0, data_tail - 70000))
        tail = f.read()
        out["zip64_end_record"] = b"PK\x06\x06" in tail
        eocd = tail.rfind(b"PK\x05\x06")
        _, _, _, count16, _, _, offset32, _ = struct.unpack_from("<IHHHHIIH", tail, eocd)
        out["eocd_count"] = count16
        out["eocd_offset"] = offset32
        with zipfile.ZipFile(f) as z:
            out["comment_hex"] = z.comment.hex()
            for info in z.infolist():
                raw_name = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
                local_extra, local_header = raw_data(f, info)
                entry = {
                    "name_hex": raw_name.hex(),
                    "method": info.compress_type,
                    "flags": info.flag_bits,
                    "create_system": info.create_system,
                    "extract_version": info.extract_version,
                    "local_version": struct.unpack_from("<H", local_header, 4)[0],
                    "size": info.file_size,
                    "compressed": info.compress_size,
                    "offset": info.header_offset,
                    "central_extra": extra_fields(info.extra),
                    "local_extra": extra_fields(local_extra),
                }
                if with_contents:
                    content = z.read(info)  # raises on a bad CRC
                    entry["sha1"] = hashlib.sha1(content).hexdigest()
                    start = info.header_offset + 30 + len(raw_name) + len(local_extra)
                    f.seek(start)
                    stored = f.read(info.compress_size)
                    c = zlib.compressobj(1, zlib.DEFLATED, -15)
                    entry["level1_exact"] = stored == c.compress(content) + c.flush()
                out["entries"].append(entry)
    sys.stdout.write(json.dumps(out))


if __name__ == "__main__":
    main()
