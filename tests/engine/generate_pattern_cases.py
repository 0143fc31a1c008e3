#!/usr/bin/env python3
"""Regenerates pattern_python_cases.inc: the outcome of each case under CPython's re module.

Run with the Python 3.11 of the build machine from this folder:
    python3 generate_pattern_cases.py > pattern_python_cases.inc
"""
import re
import sys
import warnings

warnings.simplefilter("ignore", FutureWarning)

FLAG_BITS = {"i": re.I, "m": re.M, "s": re.S, "x": re.X, "a": re.A}

# (pattern, flag letters, text); the expectation is whether re.search finds a match.
SEARCH_CASES = [
    # flags and inline flags
    ("abc", "", "xabcx"), ("ABC", "", "abc"), ("ABC", "i", "abc"),
    ("(?i)ABC", "", "abc"), ("(?i)(?m)^b", "", "a\nB"), ("(?#c)(?i)a", "", "A"),
    ("a(?i:b)c", "", "aBc"), ("a(?i:b)c", "", "aBC"), ("(?i:a(?-i:b))", "", "Ab"),
    ("(?i:a(?-i:b))", "", "AB"), ("(?s:a.b)", "", "a\nb"), ("a.b", "", "a\nb"),
    ("a.b", "s", "a\nb"), ("(?x) a b c ", "", "abc"), ("(?x) a\\ b", "", "a b"),
    ("(?x)a#comment\nb", "", "ab"), ("(?x)[ ]", "", " "), ("a b", "x", "ab"),
    ("(?x: a b )c", "", "abc"), ("(?a)\\w", "", "\u00e9"), ("\\w", "", "\u00e9"),
    ("(?a:\\w)(?u:\\w)", "", "a\u00e9"),
    # case folding
    ("K", "i", "\u212a"), ("k", "i", "\u212a"), ("\u212a", "i", "k"), ("K", "ia", "\u212a"),
    ("s", "i", "\u017f"), ("S", "i", "\u017f"), ("\u017f", "i", "s"), ("s", "ia", "\u017f"),
    ("i", "i", "\u0130"), ("i", "i", "\u0131"), ("I", "i", "\u0131"), ("\u0131", "i", "I"),
    ("\u0130", "i", "i"), ("i", "ia", "\u0130"), ("i", "ia", "I"), ("[a-z]", "i", "\u212a"),
    ("[a-z]", "ia", "\u212a"), ("[^a]", "i", "A"), ("[^a]", "i", "b"), ("[^k]", "ia", "\u212a"),
    ("\u00e9", "i", "\u00c9"), ("\u00e9", "ia", "\u00c9"), ("\u03c3", "i", "\u03a3"),
    ("\u03c3", "i", "\u03c2"), ("\u00df", "i", "\u1e9e"), ("\\x41", "i", "a"),
    ("\\N{LATIN SMALL LETTER A}", "i", "A"), ("[\\x41-\\x43]", "i", "b"),
    ("\u1fbe", "i", "\u03b9"), ("\u03b9", "i", "\u1fbe"), ("\u1fbe", "ia", "\u03b9"),
    ("[\u1fbe]", "i", "\u0399"),
    # \N{...}
    ("\\N{EM DASH}", "", "\u2014"), ("\\N{em dash}", "", "\u2014"), ("[\\N{EM DASH}x]", "", "\u2014"),
    ("\\N{LATIN CAPITAL LETTER GHA}", "", "\u01a2"),
    # named groups and conditionals
    ("(?P<first>a)(?P=first)", "", "aa"), ("(?P<first>a)(?P=first)", "", "ab"),
    ("(?P<\u00e9t\u00e9>x)(?P=\u00e9t\u00e9)", "", "xx"),
    ("(?P<a_very_long_group_name_that_is_longer_than_thirty_two>x)y", "", "xy"),
    ("(?P<q><)?a(?(q)>)$", "", "<a>"), ("(?P<q><)?a(?(q)>)$", "", "<a"), ("(?P<q><)?a(?(q)>)$", "", "a"),
    ("(<)?a(?(1)>|b)", "", "ab"), ("(<)?a(?(1)>|b)$", "", "<ab"),
    ("(?P<R>x)?y(?(R)z)$", "", "xyz"), ("(?P<R>x)?y(?(R)z)$", "", "yz"),
    ("(?P<DEFINE>x)?y(?(DEFINE)z|w)", "", "yw"), ("(?P<DEFINE>x)?y(?(DEFINE)z|w)", "", "xyw"),
    # look-around
    ("a(?=b)", "", "ab"), ("a(?=b)", "", "ac"), ("a(?!b)", "", "ab"), ("(?<=a)b", "", "ab"),
    ("(?<=a)b", "", "cb"), ("(?<!a)b", "", "ab"), ("(?<!a)b", "", "cb"), ("(?>a+)b", "", "aab"),
    ("a++b", "", "aab"), ("(?>a*)a", "", "aaa"),
    # back-references, octal escapes
    ("(a)\\1", "", "aa"), ("(a)\\1", "", "ab"), ("(a)\\1", "i", "aA"), ("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12", "", "abcdefghijkll"),
    ("\\123", "", "S"), ("\\0", "", "\0"), ("\\01", "", "\1"), ("\\101", "", "A"),
    ("[\\1]", "", "\1"), ("[\\101]", "", "A"), ("(a)\\1\\0", "", "aa\0"),
    ("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghijj"),
    # quantifiers and braces
    ("a{,3}b", "", "aaab"), ("^a{,2}b", "", "aaab"), ("a{2}", "", "aa"), ("a{}", "", "a{}"),
    ("a{x}", "", "a{x}"), ("a{1,2,3}", "", "a{1,2,3}"), ("x{", "", "x{"), ("a{2,}", "", "aa"),
    ("a{,}b", "", "b"),
    # anchors
    ("a$", "", "a"), ("a$", "", "a\n"), ("a$", "", "a\nb"), ("a\\Z", "", "a\n"), ("a\\Z", "", "a"),
    ("^b", "", "a\nb"), ("^b", "m", "a\nb"), ("a$", "m", "a\nb"), ("^$", "m", "a\n"),
    ("\\n^", "m", "a\n"), ("\\Aa", "", "ba"), ("\\Aa", "m", "b\na"),
    # classes and class escapes
    ("\\bfoo\\b", "", "a foo b"), ("\\bfoo\\b", "", "afoob"), ("\\Bfoo", "", "afoo"),
    ("\\B", "", ""), ("\\b", "", ""), ("\\b\u00e9", "", " \u00e9"), ("\\b\u00e9", "a", "a\u00e9"),
    ("\\d", "", "\u0663"), ("\\d", "a", "\u0663"), ("\\D", "", "\u0663"), ("\\s", "", "\x1c"),
    ("\\s", "", "\x85"), ("\\s", "", "\u00a0"), ("\\s", "a", "\u00a0"), ("\\s", "", "\u200b"),
    ("\\S", "", "\u3000"), ("\\w", "", "_"), ("\\w", "", "\u2160"), ("\\W", "", "-"),
    ("[\\d-]", "", "-"), ("[]a]", "", "]"), ("[^]a]", "", "]"), ("[a-]", "", "-"),
    ("[\\s\\d]", "", "\u2028"), ("[^\\W]", "", "a"), ("[^\\W]", "", "-"), ("[\\w&&]", "", "&"),
    ("[[]", "", "["), ("[a|b]", "", "|"), ("[~]", "", "~"), ("[\\]]", "", "]"), ("[\\b]", "", "\b"),
    ("[a-c-e]", "", "-"), ("[a-c-e]", "", "d"), ("[\\x00-\\x7f]", "", "\u00e9"),
    ("[^\\x00-\\x7f]", "", "\u00e9"), ("[\\u00e0-\\u00ff]", "", "\u00e9"), ("[\\U0001F600]", "", "\U0001F600"),
    ("\\U0001F600", "", "\U0001F600"), ("[\\t\\n\\v\\f\\r]", "", "\v"), ("\\v", "", "\v"),
    ("\\v", "", "\n"), ("[\\v]", "", "\n"), ("\\a\\f", "", "\a\f"),
    # escaped characters and literals
    ("\\.", "", "a"), ("\\.", "", "."), ("a|b", "", "b"), ("\\^", "", "^"), ("a]", "", "a]"),
    ("a}", "", "a}"), ("\\-", "", "-"), ("\u00e9+", "", "\u00e9\u00e9"), ("\\\u00e9", "", "\u00e9"),
    ("\\\\", "", "\\"), ("(?:a|b)+c", "", "ababc"), ("a*?b", "", "aab"),
]

# (pattern, flag letters, replacement in REPLACE syntax, text, maximum count).
REPLACE_CASES = [
    ("b", "", "X", "abc", 0), ("a", "", "$0", "a", 0), ("(a)(b)", "", "$2$1", "abab", 0),
    ("(a)(b)", "", "\\2\\1", "abab", 1), ("(?P<x>a)", "", "[\\g<x>]", "aba", 0),
    ("(?P<x>a)", "", "[\\g<0>]", "aba", 0), ("(a)|(b)", "", "<\\1|\\2>", "ab", 0),
    ("a", "i", "-", "aAa", 2), ("\u00e9", "", "e", "\u00e9t\u00e9", 0), ("x", "", "\\n", "axb", 0),
    ("x", "", "\\.", "axb", 0), ("x", "", "\\101", "axb", 0), ("^", "m", ">", "a\nb\n", 0),
    ("$", "", "!", "ab\n", 0),
    # empty matches, also right after another match
    ("", "", "-", "abc", 0), ("x*", "", "-", "abxd", 0), ("x*", "", "-", "xx", 0),
    ("a|", "", "-", "bab", 0), ("(?=b)|b", "", "-", "abab", 0), ("\\b", "", "|", "ab cd", 0),
    ("a*", "", "<\\g<0>>", "baaac", 0), ("x*", "", "-", "\u00e9x\u00e9", 0), ("x*", "", "-", "abxd", 3),
]


def flag_bits(letters):
    bits = 0
    for letter in letters:
        bits |= FLAG_BITS[letter]
    return bits


def cpp_string(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch.isprintable() and ch != "\u00a0":
            out.append(ch)
        else:
            out.append("".join("\\%03o" % byte for byte in ch.encode("utf-8")))
    return '"' + "".join(out) + '"sv'


def main():
    print("// Generated by generate_pattern_cases.py from CPython %s re; do not edit by hand."
          % sys.version.split()[0])
    print("// clang-format off")
    print("inline const PythonSearchCase kPythonSearchCases[] = {")
    for pattern, letters, text in SEARCH_CASES:
        found = re.search(pattern, text, flag_bits(letters)) is not None
        print("    {%s, %s, %s, %s}," % (cpp_string(pattern), cpp_string(letters), cpp_string(text),
                                         "true" if found else "false"))
    print("};")
    print("inline const PythonReplaceCase kPythonReplaceCases[] = {")
    for pattern, letters, replacement, text, count in REPLACE_CASES:
        expected = re.sub(pattern, replacement.replace("$", "\\"), text, count, flag_bits(letters))
        print("    {%s, %s, %s, %s, %d, %s}," % (cpp_string(pattern), cpp_string(letters),
                                               cpp_string(replacement), cpp_string(text), count,
                                               cpp_string(expected)))
    print("};")
    print("// clang-format on")


if __name__ == "__main__":
    main()
