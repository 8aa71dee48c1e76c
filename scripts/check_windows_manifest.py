#!/usr/bin/env python3
"""The application manifest that quenda-vox.exe carries, as Windows reads it
(scripts/package-windows.sh runs this on the built program):

    check_windows_manifest.py EXE [--print]

Reads the resource 1 of type 24 (RT_MANIFEST) out of the PE file's resource
section and fails, saying why, unless it is there and is XML that declares:
the program aware of each monitor's scale (dpiAwareness PerMonitorV2) and,
where Windows knows no such thing, of the system's (System, and dpiAware
true for the versions before dpiAwareness); the five supported Windows
versions (Vista, 7, 8, 8.1, 10 and 11); no administrator's rights asked for.
A manifest that is not well-formed would keep Windows from starting the
program at all. With --print, prints the manifest.
"""

from __future__ import annotations

import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


class Refused(Exception):
    pass


def resource(data: bytes, type_id: int, name_id: int) -> bytes:
    """The bytes of the resource (its first language) of the PE image."""
    if data[:2] != b"MZ":
        raise Refused("not a Windows program (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise Refused("not a Windows program (no PE header)")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0:
        raise Refused("no resources")
    table = optional + optional_size
    section_list = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva: int) -> int:
        for _, size, address, raw_size, raw in section_list:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise Refused(f"the address {rva:#x} is in no section")

    base = offset(rsrc_rva)

    def entry(directory: int, wanted: int | None) -> int:
        named, ids = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + ids):
            key, value = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if wanted is None or (not key & 0x80000000 and key == wanted):
                return value
        raise Refused(f"no resource {name_id} of type {type_id}")

    names = entry(0, type_id)
    languages = entry(names & 0x7FFFFFFF, name_id)
    leaf = entry(languages & 0x7FFFFFFF, None)
    rva, size = struct.unpack_from("<II", data, base + leaf)
    return data[offset(rva):offset(rva) + size]


def check(manifest: bytes) -> str:
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as e:
        raise Refused(f"the manifest is not well-formed XML: {e}") from e
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        raise Refused(f"the manifest's root is {root.tag}, not an assembly of version 1.0")
    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
    if settings is None:
        raise Refused("the manifest has no windowsSettings")
    awareness = settings.findtext(SETTINGS_2016 + "dpiAwareness", "")
    values = [v.strip().lower() for v in awareness.split(",")]
    if values[:1] != ["permonitorv2"] or "system" not in values:
        raise Refused(f"dpiAwareness is '{awareness}', not PerMonitorV2 falling back to System")
    aware = settings.findtext(SETTINGS_2005 + "dpiAware", "").strip().lower()
    if aware != "true":
        raise Refused(f"dpiAware is '{aware}', not true (aware of the system's scale)")
    listed = {e.get("Id", "").lower()
              for e in root.iterfind(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                                     f"{COMPATIBILITY}supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in listed]
    if missing or len(listed) != len(SUPPORTED_OS):
        raise Refused(f"the supported versions are not those of Vista to 11: missing {missing}, "
                      f"listed {sorted(listed)}")
    level = root.find(f".//{ASM_V3}requestedExecutionLevel")
    if level is None or level.get("level") != "asInvoker":
        raise Refused("the manifest does not run the program as the user who starts it (asInvoker)")
    return (f"dpiAwareness {awareness}, dpiAware {aware}, "
            f"{len(listed)} supported versions (Vista to 11), asInvoker")


def main(argv: list[str]) -> int:
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--print"):
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            manifest = resource(f.read(), RT_MANIFEST, 1)
        said = check(manifest)
    except (Refused, struct.error, OSError) as e:
        print(f"check_windows_manifest: {argv[1]}: {e}", file=sys.stderr)
        return 1
    if len(argv) == 3:
        sys.stdout.write(manifest.decode("utf-8"))
    print(f"check_windows_manifest: {argv[1]}: {said}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
