#!/usr/bin/env python3
"""Checks of the header filter (docs/header_filter.py): which declarations a
comment documents. Run by scripts/docs before Doxygen."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import header_filter  # noqa: E402


def documented(source):
    """The declaration lines of `source` that come out documented: with a
    /// block right above them or a trailing doc comment (which a declaration
    over several lines carries on its last line)."""
    out = header_filter.filter_header("x.h", "// File.\n\n" + source).split("\n")[2:]
    lines = source.split("\n")
    result = []
    for k, line in enumerate(out):
        code = lines[k].strip()
        if not code or code.startswith("//") or code.startswith("return"):
            continue
        above = k > 0 and out[k - 1].lstrip().startswith("///")
        if above or "///<" in line or "/**<" in line:
            result.append(code.split("//")[0].strip())
    return result


class CommentReach(unittest.TestCase):
    CASES = [
        # (what, header text, the declarations that must come out documented)
        ("a neighbour of another name gets nothing",
         "  // Writes.\n  void Append(int n);\n  void SetGrowSize(int n);\n",
         ["void Append(int n);"]),
        ("overloads share the comment",
         "  // Finds.\n  int Find(char c) const;\n  int Find(const char* s) const;\n",
         ["int Find(char c) const;", "int Find(const char* s) const;"]),
        ("an overload with a body over several lines still shares it",
         "  // Assigns.\n  S& operator=(char c);\n  template <class C>\n  S& operator=(C c) {\n"
         "    return *this;\n  }\n  S& operator=(int n);\n",
         ["S& operator=(char c);", "}", "S& operator=(int n);"]),
        ("lending stops at the first other name",
         "  // Gets.\n  int Get() const;\n  int Size() const;\n  int Get(int i) const;\n",
         ["int Get() const;"]),
        ("a trailing comment documents its own line",
         "  int Size() const;  // the bytes in use\n  int Grow() const;\n",
         ["int Size() const;"]),
        ("defaulted special members get the generic line",
         "  // Makes one.\n  S(int n);\n  S(const S&) = default;\n  int Other();\n",
         ["S(int n);", "S(const S&) = default;"]),
    ]

    def test_cases(self):
        for what, source, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(documented(source), expected)


if __name__ == "__main__":
    unittest.main()
