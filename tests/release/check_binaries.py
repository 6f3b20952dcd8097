#!/usr/bin/python3
"""The Windows files as Windows shows them: each one's icon at every size, its manifest, its
version information (the project's version), stripped with its debug information kept aside,
and the header fields the system reads (subsystem 6.0; a 32-bit program large-address-aware).

  check_binaries.py --objdump OBJDUMP --version X.Y.Z [--debug-dir DIR] FILE...

A FILE ending in .dll is taken for the simulated library, which must say that it is simulated.
With --debug-dir, each file's debug information must be there, in NAME.debug."""
import argparse
import os
import re
import struct
import subprocess
import sys

EXE_MANIFEST = ['level="asInvoker"', "PerMonitorV2", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                # Windows 7, 8, 8.1, 10 and 11
                "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]
DLL_MANIFEST = ['name="Microsoft.Windows.Common-Controls" version="6.0.0.0"']
ICON_SIZES = [16, 24, 32, 48, 256]


def resource(path, kind, name=None):
    args = ["wrestool", "-x", "--raw", "--type=%d" % kind] + (["--name=%d" % name] if name else []) + [path]
    return subprocess.run(args, capture_output=True, check=True).stdout


def icon_sizes(path):
    group = resource(path, 14)  # GRPICONDIR: reserved, type, count, then 14-byte entries
    count = struct.unpack_from("<HHH", group)[2]
    return sorted((group[6 + 14 * i] or 256) for i in range(count))


def version_info(path):
    data = resource(path, 16)
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", data, at + 8)
    fixed = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    text = data.decode("utf-16-le", "replace")
    strings = dict(re.findall(r"(ProductName|ProductVersion|FileDescription|FileVersion|OriginalFilename)"
                              r"\x00+([^\x00]+)", text))
    return fixed, strings


def check(path, args):
    problems = []
    name = os.path.basename(path)
    library = name.lower().endswith(".dll")
    header = subprocess.run([args.objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    sections = subprocess.run([args.objdump, "-h", path], capture_output=True, text=True, check=True).stdout

    if icon_sizes(path) != ICON_SIZES:
        problems.append("icon sizes %s, not %s" % (icon_sizes(path), ICON_SIZES))
    manifest = resource(path, 24, 2 if library else 1).decode("utf-8", "replace")
    for needed in DLL_MANIFEST if library else EXE_MANIFEST:
        if needed not in manifest:
            problems.append("manifest without %s" % needed)
    if "<activeCodePage" in manifest:
        problems.append("manifest sets a code page: the library takes the system's ANSI one")
    fixed, strings = version_info(path)
    if fixed != args.version + ".0":
        problems.append("file version %s, not %s.0" % (fixed, args.version))
    for key in ("FileVersion", "ProductVersion"):
        if strings.get(key) != args.version:
            problems.append("%s %r, not %s" % (key, strings.get(key), args.version))
    if strings.get("OriginalFilename", "").lower() != name.lower():
        problems.append("OriginalFilename %r" % strings.get("OriginalFilename"))
    if library and "模拟" not in strings.get("FileDescription", "") + strings.get("ProductName", ""):
        problems.append("the simulated library does not say it is simulated: %r" % strings)

    if re.search(r"^\s*\d+\s+\.debug_", sections, re.M):
        problems.append("not stripped: it carries .debug_ sections")
    if ".gnu_debuglink" not in sections:
        problems.append("no link to its debug information")
    if args.debug_dir:
        debug = os.path.join(args.debug_dir, name + ".debug")
        kept = subprocess.run([args.objdump, "-h", debug], capture_output=True, text=True).stdout
        if ".debug_info" not in kept:
            problems.append("no debug information kept in %s" % debug)
    fields = dict(re.findall(r"^(\w+)\s+(\S+)$", header, re.M))
    if (fields.get("MajorSubsystemVersion"), fields.get("MinorSubsystemVersion")) != ("6", "0"):
        problems.append("subsystem version %s.%s, not 6.0" % (fields.get("MajorSubsystemVersion"),
                                                              fields.get("MinorSubsystemVersion")))
    if "pei-i386" in header and not library and "large address aware" not in header:
        problems.append("a 32-bit program that is not large-address-aware")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--debug-dir")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failed = False
    for path in args.files:
        problems = check(path, args)
        for p in problems:
            print("%s: %s" % (path, p))
        if not problems:
            print("%s: icon, manifest, version %s, stripped, subsystem 6.0" % (path, args.version))
        failed = failed or bool(problems)
    sys.exit(1 if failed else 0)


main()
