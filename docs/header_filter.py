#!/usr/bin/env python3
"""Doxygen input filter for the public headers (docs/Doxyfile, FILTER_PATTERNS).

The headers are documented with plain // comments, as the rest of the code
is. This filter shows Doxygen which comments are documentation, without
moving a line (warnings keep the header's line numbers):

- the comment at the top of a header describes the file;
- a comment block directly above a declaration documents it, and the
  overloads of the same name that follow it in a row (no blank line between
  them); a declaration of another name in that row gets nothing from the
  block, so a member without a comment of its own is reported undocumented
  rather than shown with its neighbour's text;
- a trailing "// text" after a declaration documents that declaration;
- everything a header declares belongs to its family's group
  (docs/groups.dox), the families of the API overview;
- defaulted or deleted copy and move members and destructors, which say
  nothing the language does not, get a generic line.

Separator lines ("// ----"), comments followed by a blank line and
"// NOLINT" remarks stay plain comments.
"""
import os
import re
import sys

GROUPS = {
    "framework.h": "core",
    "core.h": "core",
    "time.h": "time",
    "utf8_string.h": "utf8",
    "growable_buffer.h": "utf8",
    "timezone.h": "timezones",
    "files.h": "files",
    "path.h": "paths",
    "monitor.h": "monitors",
    "ini.h": "ini",
    "version.h": "version",
}

SEPARATOR = re.compile(r"^\s*//\s*(([-=*/])\2{5,}|clang-format \w+|NOLINT.*)\s*$")
TRAILING = re.compile(r"^(\s*[^/\s].*?[;,}])(\s+)//(?!/)(?!\s*NOLINT)\s?(.*)$")
NAMESPACE = re.compile(r"^\s*namespace\s+([\w:]+)\s*\{\s*$")
ACCESS = re.compile(r"^\s*(public|private|protected)\s*:")


SPECIAL = [
    (re.compile(r"^\s*(virtual\s+)?~\w+\(\)"), "Destructor."),
    (re.compile(r"^\s*(\w+)\(\s*(const\s+)?\1\s*&(?!&)[^)]*\)\s*(noexcept\s*)?=\s*delete"), "Not copyable."),
    (re.compile(r"^\s*(\w+)\s*&\s*operator=\(\s*(const\s+)?\1\s*&(?!&)[^)]*\)\s*(noexcept\s*)?=\s*delete"),
     "Not copyable."),
    (re.compile(r"^\s*(\w+)\(\s*(const\s+)?\1\s*&(?!&)[^)]*\)\s*(noexcept\s*)?=\s*default"), "Copies."),
    (re.compile(r"^\s*(\w+)\(\s*\1\s*&&[^)]*\)\s*(noexcept\s*)?=\s*default"), "Moves."),
    (re.compile(r"^\s*(\w+)\s*&\s*operator=\(\s*(const\s+)?\1\s*&(?!&)[^)]*\)\s*(noexcept\s*)?=\s*default"),
     "Copies."),
    (re.compile(r"^\s*(\w+)\s*&\s*operator=\(\s*\1\s*&&[^)]*\)\s*(noexcept\s*)?=\s*default"), "Moves."),
    (re.compile(r"^\s*(\w+)\(\)\s*=\s*default"), "Default constructor."),
]


def special_doc(line):
    """The generic text of a defaulted or deleted special member (and of a
    destructor), which says no more than the language does; else None."""
    code = line.split("//")[0]
    for pattern, text in SPECIAL:
        if pattern.search(code):
            return text
    return None


def is_comment(line):
    return line.lstrip().startswith("//")


def is_declaration(line):
    s = line.strip()
    if not s or s.startswith("//") or s.startswith("}") or ACCESS.match(s) or s.startswith("namespace"):
        return False
    return not s.startswith("#") or s.startswith("#define")


def statements(lines, start):
    """The declarations that follow `start` up to a blank line, a comment, a
    closing brace or an access label: (first line, last line) of each one, or
    none when the run opens a class or function body that it does not close."""
    depth = 0
    spans = []
    first = start
    i = start
    while i < len(lines) and not lines[i].lstrip().startswith("#"):
        # Inside a body that the run opened, every line belongs to it (its
        # closing brace too).
        if not (is_declaration(lines[i]) or (depth > 0 and lines[i].strip())):
            break
        code = lines[i].split("//")[0].rstrip()
        depth += code.count("{") - code.count("}")
        if depth < 0:
            return []
        if depth == 0 and (code.endswith(";") or code.endswith("}")):
            spans.append((first, i))
            first = i + 1
        i += 1
    return spans if depth == 0 else []


NAME_BEFORE_PARAMS = re.compile(r"(operator\s*(\(\)|[^\s(]+)|~?\w+)\s*$")
NAME_OF_VARIABLE = re.compile(r"(\w+)\s*(\[[^\]]*\]\s*)?(=|;|\{|$)")


def declared_name(lines, span):
    """The name a declaration declares (a function's, an operator's, a
    variable's or a type's), or None when it cannot be told."""
    code = " ".join(ln.split("//")[0] for ln in lines[span[0] : span[1] + 1])
    code = re.sub(r"<[^<>]*>", "", re.sub(r"<[^<>]*>", "", code))  # template arguments
    m = re.match(r"\s*(class|struct|enum(\s+class)?|union|using)\s+(\w+\s+)*?(\w+)\s*(:|\{|=|;)", code)
    if m and not re.match(r"\s*using\s+namespace", code):
        return m.group(4)
    paren = code.find("(")
    if paren >= 0:
        m = NAME_BEFORE_PARAMS.search(code[:paren])
        if m and m.group(1) not in ("PLATFORM_API", "inline", "const"):
            return re.sub(r"\s+", "", m.group(1))
        return None
    m = NAME_OF_VARIABLE.search(code.split("=")[0].rstrip() + ";")
    return m.group(1) if m else None


def append_doc(out, k, text):
    """Documents the declaration on line k with a trailing C-style comment,
    put before any // comment of the line."""
    cut = out[k].find("//")
    cut = len(out[k]) if cut < 0 else cut
    out[k] = out[k][:cut].rstrip() + " /**< " + text.replace("*/", "* /") + " */ " + out[k][cut:]


def filter_header(path, text):
    lines = text.split("\n")
    out = list(lines)
    i = 0
    while i < len(lines):
        if not is_comment(lines[i]):
            m = TRAILING.match(lines[i])
            if m and is_declaration(lines[i]):
                out[i] = m.group(1) + m.group(2) + "///< " + m.group(3)
            i += 1
            continue
        start = i
        while i < len(lines) and is_comment(lines[i]):
            i += 1
        end = i  # the block is lines[start:end]
        body = [ln.lstrip()[2:].lstrip("/") for ln in lines[start:end]]
        if start == 0:
            # The file's description, as one C-style block on the same lines.
            out[start] = "/** @file %s %s" % (os.path.basename(path), body[0].strip())
            for k in range(start + 1, end):
                out[k] = " * " + body[k - start].strip()
            out[end - 1] += " */"
            continue
        if end >= len(lines) or not is_declaration(lines[end]):
            continue
        if all(SEPARATOR.match(ln) for ln in lines[start:end]):
            continue
        for k in range(start, end):
            if not SEPARATOR.match(lines[k]):
                out[k] = re.sub(r"^(\s*)//", r"\1///", lines[k], count=1)
        # The same text for the overloads that follow in the run; any other
        # name needs a comment of its own.
        text = " ".join(b.strip() for b, ln in zip(body, lines[start:end]) if not SEPARATOR.match(ln))
        run = statements(lines, end)
        if not run:
            continue
        name = declared_name(lines, run[0])
        for span in run[1:]:
            k = span[1]
            if special_doc(lines[k]) or "///<" in out[k]:
                continue  # documented below, or by a comment of its own
            if name is None or declared_name(lines, span) != name:
                break
            append_doc(out, k, text)
    # Special members that no comment documents.
    for k, line in enumerate(lines):
        doc = special_doc(line)
        if doc and "///<" not in out[k] and "/**<" not in out[k] and not (k > 0 and out[k - 1].lstrip().startswith("///")):
            append_doc(out, k, doc)
    group = GROUPS.get(os.path.basename(path))
    if group:
        # Opened on the first line, closed past the last: no line moves.
        # Namespace members join a group only from inside their namespace,
        # so each namespace block opens it again.
        out[0] = "/** @addtogroup %s */ /** @{ */ %s" % (group, out[0])
        out.append("/** @} */")
        for k, line in enumerate(lines):
            m = NAMESPACE.match(line)
            if not m or "detail" in m.group(1):
                continue
            depth = 0
            for j in range(k, len(lines)):
                code = lines[j].split("//")[0]
                depth += code.count("{") - code.count("}")
                if depth == 0:
                    break
            if j == k or depth != 0:
                continue  # a namespace closed on its own line, or never
            out[k] = out[k].rstrip() + " /** @addtogroup %s */ /** @{ */" % group
            out[j] = "/** @} */ " + out[j]
    return "\n".join(out)


if __name__ == "__main__":
    name = sys.argv[1]
    with open(name, encoding="utf-8") as f:
        sys.stdout.write(filter_header(name, f.read()))
