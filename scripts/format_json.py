#!/usr/bin/env python3
"""Re-formats JSON files for reading: a value that fits on one line stays on one line.

    scripts/format_json.py FILE...
"""
import json
import sys

WIDTH = 110


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def fmt(value, indent):
    flat = compact(value)
    if len(flat) + indent <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {fmt(v, indent + 2)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + fmt(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(fmt(data, 0) + "\n")
