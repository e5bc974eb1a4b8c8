"""The code blocks of the README, for the tests that run them."""

import os
import re
from dataclasses import dataclass

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

_FENCE = re.compile(r"^```(\w*)\s*$")


@dataclass
class Block:
    section: str  # the "## " heading the block stands under
    line: int  # 1-based line of its opening fence
    language: str
    text: str
    output: str | None  # the text block right after a python block: what it prints


def blocks(section):
    """The python blocks under the "## " heading `section`, in order."""
    with open(README, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    heading = ""
    i = 0
    while i < len(lines):
        if lines[i].startswith("## "):
            heading = lines[i][3:].strip()
        m = _FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        end = i + 1
        while not lines[end].startswith("```"):
            end += 1
        found.append(Block(heading, i + 1, m.group(1), "\n".join(lines[i + 1:end]) + "\n", None))
        i = end + 1
    # A text block that follows a python block with only blank lines between is its output.
    for prev, block in zip(found, found[1:]):
        between = lines[prev.line + prev.text.count("\n") + 1:block.line - 1]
        if prev.language == "python" and block.language == "text" and not any(s.strip() for s in between):
            prev.output = block.text
    return [b for b in found if b.section == section and b.language == "python"]
