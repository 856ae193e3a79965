#!/usr/bin/env python3
"""Fails when a room includes a room above it: the one written order of the rooms.

Usage: check_rooms.py [ROOT]   (ROOT defaults to the checkout this script sits in)

Every #include of every source and header in the rooms is resolved the way the build's include
paths resolve it (a quoted one from the file's own folder first, then shell/, the checkout root,
kernel/, kernel/math/; one in angle brackets from those roots only) and must land in the same room
or in a room of a lower layer. The same holds for the links between our library targets: every
target a room's CMake files define (add_library, add_executable) may link (target_link_libraries,
the bundle's LIBRARIES) only targets of its own room or of lower ones. Rooms of one layer never
include or link each other, so no two rooms can depend on each other both ways. A folder under
shell/ that has no place in the order is an error too: a new room is placed here first.

The plug-in's rooms above the bottom layer include, in angle brackets, only the C++ standard
library and the compiler's SIMD intrinsics: every other system header belongs in shell/platform.
The editor process, the host library and the tools are programs of this machine and may.
"""

import os
import re
import sys

# Bottom first. The controller creates the editor's view and names the processor's parameter
# class; the module's factory names both components; the host library and the tools drive the
# built module from outside.
LAYERS = [
    ["kernel", "shell/vst3", "shell/platform"],
    ["shell/core"],
    ["shell/params"],
    ["shell/documents", "shell/diagnostics"],
    ["shell/banks"],
    ["shell/processor"],
    ["shell/editor"],
    ["shell/controller"],
    ["bundle"],
    ["host"],
    ["tools", "editor"],
]

LAYER_OF = {room: index for index, rooms in enumerate(LAYERS) for room in rooms}
# The plug-in's rooms held to standard headers: those between the bottom layer and the module.
PLATFORM_FREE = {room for rooms in LAYERS[1:LAYERS.index(["bundle"]) + 1] for room in rooms}
STANDARD_HEADERS = set("""
    algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
    climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint
    cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem
    forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
    iterator limits list locale map memory memory_resource mutex new numeric optional ostream queue
    random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept streambuf string
    string_view system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector
    emmintrin.h immintrin.h xmmintrin.h
""".split())
SDK_PREFIXES = ("pluginterfaces/", "public.sdk/", "base/source/", "base/thread/")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
INCLUDE_ROOTS = ["shell", ".", "kernel", "kernel/math"]
CMAKE_CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries|tarnu_add_vst3_bundle|set)\s*\(",
                        re.IGNORECASE)


def room_of(path):
    """The room a checkout-relative path belongs to, or None outside the rooms."""
    parts = path.split("/")
    if parts[0] == "shell" and len(parts) > 2:
        return "shell/" + parts[1]
    if parts[0] in LAYER_OF and len(parts) > 1:
        return parts[0]
    return None


def resolve(root, source, name, quoted=True):
    """The checkout-relative file an include names, or None when it is no file of ours."""
    for base in ([os.path.dirname(source)] if quoted else []) + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    # A room's header that does not exist (yet) still names its room.
    first = name.split("/")[0]
    if "shell/" + first in LAYER_OF:
        return "shell/" + name
    return None


def is_system_header(root, source, name):
    """Whether an angle-bracket include names a header of the system rather than the C++ standard
    library, the SDK or one of our rooms."""
    if name in STANDARD_HEADERS or name.startswith(SDK_PREFIXES):
        return False
    target = resolve(root, source, name)
    return not (target and room_of(target))


def sources(root):
    for top in sorted({room.split("/")[0] for room in LAYER_OF}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def cmake_files(root):
    for top in sorted({room.split("/")[0] for room in LAYER_OF}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def cmake_calls(text):
    """(command, arguments, line) of the calls the check reads, comments left out."""
    text = re.sub(r"(?m)(^|\s)#.*$", r"\1", text)
    for match in CMAKE_CALL.finditer(text):
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        arguments = re.findall(r'"[^"]*"|[^\s"]+', text[match.end():end - 1])
        yield match.group(1).lower(), [a.strip('"') for a in arguments], text.count("\n", 0, match.start()) + 1


def link_problems(root):
    """Links from a room's targets to targets of a higher room, or of another room of its layer."""
    defined, links = {}, []
    for path in cmake_files(root):
        room = room_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            calls = list(cmake_calls(text.read()))
        variables = {}
        for command, arguments, line in calls:
            if not arguments:
                continue
            if command == "set":
                variables[arguments[0]] = arguments[1:]
                continue
            if command in ("add_library", "add_executable"):
                defined[arguments[0]] = room
                continue
            named = []
            for argument in arguments[1:]:
                reference = re.fullmatch(r"\$\{(\w+)\}", argument)
                named += variables.get(reference.group(1), []) if reference else [argument]
            if command == "tarnu_add_vst3_bundle":
                defined[arguments[0]] = room
            links.append((path, line, room, arguments[0], named))
    problems = []
    for path, line, room, target, named in links:
        # Generator expressions ($<LINK_LIBRARY:WHOLE_ARCHIVE,tarnu_controller>) name targets too.
        for name in dict.fromkeys(w for argument in named for w in re.findall(r"[\w.+-]+(?:::[\w.+-]+)*", argument)):
            other = defined.get(name)
            if other is None or other == room:
                continue
            if LAYER_OF[other] > LAYER_OF[room]:
                problems.append(f"{path}:{line}: {room} target {target} links {name} of {other}, a higher room")
            elif LAYER_OF[other] == LAYER_OF[room]:
                problems.append(f"{path}:{line}: {room} target {target} links {name} of {other}, "
                                f"a room of the same layer")
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    shell = os.path.join(root, "shell")
    if os.path.isdir(shell):
        for name in sorted(os.listdir(shell)):
            if os.path.isdir(os.path.join(shell, name)) and "shell/" + name not in LAYER_OF:
                problems.append(f"shell/{name}: a room with no place in the layer order "
                                f"(scripts/check_rooms.py)")
    for source in sources(root):
        room = room_of(source)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                angle = ANGLE_INCLUDE.match(line)
                if angle and room in PLATFORM_FREE and is_system_header(root, source,
                                                                        angle.group(1)):
                    problems.append(f"{source}:{number}: {room} includes <{angle.group(1)}>, a "
                                    f"system header: platform needs go through shell/platform")
                match = INCLUDE.match(line) or angle
                if not match:
                    continue
                name = match.group(1)
                target = resolve(root, source, name, quoted=match is not angle)
                other = room_of(target) if target else None
                if other is None or other == room:
                    continue
                if LAYER_OF[other] > LAYER_OF[room]:
                    problems.append(f"{source}:{number}: {room} includes {name} of "
                                    f"{other}, a higher room")
                elif LAYER_OF[other] == LAYER_OF[room]:
                    problems.append(f"{source}:{number}: {room} includes {name} of "
                                    f"{other}, a room of the same layer")
    problems += link_problems(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) or link(s) against the room order; rooms, bottom first: " +
              " | ".join(", ".join(rooms) for rooms in LAYERS))
        return 1
    print(f"rooms depend downward only ({sum(1 for _ in sources(root))} files, "
          f"{sum(1 for _ in cmake_files(root))} CMake files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
