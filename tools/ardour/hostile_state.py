#!/usr/bin/env python3
"""Rewrites the Brisquelle processor state in an Ardour session file: the component state becomes a
state document naming the sound-pack folder PACK (mix.wet 0.25), the controller state stays empty.

usage: hostile_state.py SESSION_FILE PACK

Ardour keeps a VST 3 plug-in's state as a base64 <chunk> holding the VST 3 preset layout: "VST3",
version 1, the 32-character class id, the offset of the chunk list, the chunks, then "List" with
(id, offset, size) for "Comp" and "Cont"."""
import base64
import json
import re
import struct
import sys

session, pack = sys.argv[1], sys.argv[2]
state = json.dumps({"params": {"mix.wet": 0.25},
                    "bank": {"version": 1, "id": "hostile", "source": "user-folder", "locator": pack}},
                   separators=(",", ":")).encode()
controller = b"{}"

text = open(session, encoding="utf-8").read()
match = re.search(r"<chunk>([A-Za-z0-9+/=]+)</chunk>", text)
if not match:
    sys.exit("no plug-in state chunk in " + session)
old = base64.b64decode(match.group(1))
if old[:4] != b"VST3":
    sys.exit("the state chunk is not in the VST 3 preset layout")
class_id = old[8:40]
header = 4 + 4 + 32 + 8
comp_at, cont_at = header, header + len(state)
list_at = cont_at + len(controller)
blob = b"VST3" + struct.pack("<i", 1) + class_id + struct.pack("<q", list_at) + state + controller
blob += b"List" + struct.pack("<i", 2)
blob += b"Comp" + struct.pack("<qq", comp_at, len(state))
blob += b"Cont" + struct.pack("<qq", cont_at, len(controller))
text = text[:match.start(1)] + base64.b64encode(blob).decode() + text[match.end(1):]
open(session, "w", encoding="utf-8").write(text)
