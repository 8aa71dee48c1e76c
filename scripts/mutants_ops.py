"""The mutation operators of scripts/mutants.py: a small C++ lexer and the
faults it plants, one at a time, in a source text.

Every fault is a replacement of one span of the text. A span that covers line
breaks is replaced by text holding the same number of line breaks, so every
line of a mutant keeps its number. The code is assumed clang-formatted: a
binary operator has a space on each side, which tells `a * b` from `Foo* p`
and `a < b` from `std::array<int, 3>`.

A line is left alone when it holds the marker `mutants: skip` followed by a
reason, in a comment: `x = 0;  // mutants: skip: the frame never shows it`.
"""

from __future__ import annotations

import dataclasses
import decimal
import hashlib
import re

SKIP_MARK = re.compile(r"//.*\bmutants:\s*skip\b:?\s*(.*)$")

PUNCTUATORS = sorted(
    """
    >>= <<= <=> ... ->* -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    .* ## { } [ ] ( ) ; : ? . ~ ! + - * / % ^ & | = < > , #
    """.split(),
    key=len,
    reverse=True,
)

KEYWORDS = frozenset(
    """
    alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t class
    co_await co_return co_yield concept const consteval constexpr constinit const_cast continue
    decltype default delete do double dynamic_cast else enum explicit export extern false float
    for friend goto if inline int long mutable namespace new noexcept not nullptr operator or
    private protected public register reinterpret_cast requires return short signed sizeof static
    static_assert static_cast struct switch template this thread_local throw true try typedef
    typeid typename union unsigned using virtual void volatile wchar_t while
    """.split()
)

NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|)*")
IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
# Literal prefixes of strings and characters: u8"", u"", U"", L"", R"()".
STRING_START = re.compile(r'(?:u8|u|U|L)?R?"|(?:u8|u|U|L)?\'')


@dataclasses.dataclass(frozen=True)
class Token:
    kind: str  # "id", "num", "str", "punct"
    text: str
    start: int
    end: int
    line: int  # 1-based


@dataclasses.dataclass(frozen=True)
class Mutant:
    path: str
    line: int  # 1-based line where the change starts
    start: int  # offsets into the original text
    end: int
    replacement: str
    operator: str  # short name of the operator
    description: str  # what was changed, as `before` -> `after`
    # Where the change stands: "function" (in a function body), "constant"
    # (outside functions but seen by its own source file alone: a constant's
    # definition, a type of the file) or "global" (anything else outside
    # functions, and all of a header outside functions).
    scope: str = "function"

    def apply(self, text: str) -> str:
        return text[: self.start] + self.replacement + text[self.end :]


def _comment_end(text: str, i: int) -> int:
    """Offset just past the block comment that starts at i."""
    close = text.find("*/", i + 2)
    return len(text) if close < 0 else close + 2


def tokenize(text: str) -> list[Token]:
    """Tokens of C++ source, without comments and preprocessor lines."""
    tokens: list[Token] = []
    i, n, line = 0, len(text), 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:  # a preprocessor line, with its continuations
            while i < n and text[i] != "\n":
                if text.startswith("\\\n", i):
                    line += 1
                    i += 1
                elif text.startswith("//", i):
                    break
                elif text.startswith("/*", i):
                    close = _comment_end(text, i)
                    line += text.count("\n", i, close)
                    i = close
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            close = _comment_end(text, i)
            line += text.count("\n", i, close)
            i = close
            continue
        m = STRING_START.match(text, i)
        if m:
            start = i
            if m.group().endswith('R"'):
                open_paren = text.find("(", m.end())
                delim = text[m.end() : open_paren]
                close = text.find(")" + delim + '"', open_paren)
                i = n if close < 0 else close + len(delim) + 2
            else:
                quote = text[m.end() - 1]
                i = m.end()
                while i < n and text[i] != quote and text[i] != "\n":
                    i += 2 if text[i] == "\\" else 1
                i += 1
            tokens.append(Token("str", text[start:i], start, i, line))
            line += text.count("\n", start, i)
            continue
        m = NUMBER.match(text, i)
        if m:
            tokens.append(Token("num", m.group(), i, m.end(), line))
            i = m.end()
            continue
        m = IDENT.match(text, i)
        if m:
            tokens.append(Token("id", m.group(), i, m.end(), line))
            i = m.end()
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("punct", p, i, i + len(p), line))
                i += len(p)
                break
        else:
            tokens.append(Token("punct", c, i, i + 1, line))
            i += 1
    return tokens


def skipped_lines(text: str) -> dict[int, str]:
    """Lines marked as left alone, with their reasons."""
    marks = {}
    for number, line in enumerate(text.split("\n"), start=1):
        m = SKIP_MARK.search(line)
        if m:
            marks[number] = m.group(1).strip()
    return marks


def _spaced(text: str, tok: Token) -> bool:
    """Whether a token stands with white space on both sides (a binary operator)."""
    before = text[tok.start - 1] if tok.start > 0 else "\n"
    after = text[tok.end] if tok.end < len(text) else "\n"
    return before.isspace() and after.isspace()


def _matching(tokens: list[Token], i: int) -> int:
    """Index of the bracket closing the one at tokens[i], or -1."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    want = pairs[tokens[i].text]
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text
        if t == tokens[i].text:
            depth += 1
        elif t == want:
            depth -= 1
            if depth == 0:
                return j
    return -1


def _keep_lines(original: str, replacement: str) -> str:
    """The replacement padded with the line breaks of the text it replaces."""
    return replacement + "\n" * original.count("\n")


def _shorten(text: str, limit: int = 60) -> str:
    text = " ".join(text.split())
    return text if len(text) <= limit else text[: limit - 3] + "..."


def _code_blocks(tokens: list[Token]) -> tuple[list[bool], list[bool]]:
    """For each token, whether it stands inside a function body (where
    statements are), and whether inside the body of a class, struct, union
    or enum."""
    inside = [False] * len(tokens)
    in_type = [False] * len(tokens)
    stack: list[bool] = []  # per open brace: does it hold statements?
    types: list[bool] = []  # per open brace: is it a type's body?
    for i, tok in enumerate(tokens):
        in_code = bool(stack) and stack[-1]
        inside[i] = in_code
        # In a type's body, or in braces within a function (an enum, a table).
        in_type[i] = any(types) or (any(stack) and not in_code)
        if tok.text == "{":
            head = {t.text for t in tokens[_declaration_start(tokens, i) : i]}
            types.append(not in_code and bool(head & {"class", "struct", "union", "enum"}))
            prev = tokens[i - 1].text if i > 0 else ""
            prev2 = tokens[i - 2].text if i > 1 else ""
            if in_code:
                statements = prev in (")", "{", "}", ";", ":", "else", "do", "try") or (
                    prev == "mutable" and prev2 == ")"
                )
            else:
                statements = prev in (")", "const", "override", "final", "noexcept", "mutable")
            stack.append(statements)
        elif tok.text == "}" and stack:
            stack.pop()
            types.pop()
    return inside, in_type


def _number_variants(literal: str) -> list[tuple[str, str]]:
    """The changed values of a numeric literal, as (replacement, label) pairs."""
    m = re.fullmatch(r"([0-9.']+(?:[eE][+-]?[0-9]+)?|0[xX][0-9a-fA-F']+)([uUlLfF]*)", literal)
    if not m:
        return []
    body, suffix = m.group(1).replace("'", ""), m.group(2)
    is_float = not body.lower().startswith("0x") and (
        "." in body or "e" in body.lower() or "f" in suffix.lower()
    )
    if is_float:
        try:
            value = decimal.Decimal(body)
        except decimal.InvalidOperation:
            return []

        def render(v: decimal.Decimal) -> str:
            s = format(decimal.Decimal(v).normalize(), "f")
            if "." not in s:
                s += ".0"
            return s + suffix

    else:
        try:
            value = int(body, 0) if not re.fullmatch(r"0[0-7]+", body) else int(body, 8)
        except ValueError:
            return []
        hexadecimal = body.lower().startswith("0x")

        def render(v) -> str:
            if v < 0:
                return f"({v}{suffix})" if not suffix.lower().startswith("u") else ""
            return (hex(v) if hexadecimal else str(v)) + suffix

    variants = [(value + 1, "+1"), (value - 1, "-1"), (0, "0"), (value * 2, "doubled")]
    out, seen = [], {value}
    for v, label in variants:
        if v in seen:
            continue
        seen.add(v)
        text = render(v)
        if text:
            out.append((text, label))
    return out


COMPARISONS = {
    "<": ("<=", ">="),
    "<=": ("<", ">"),
    ">": (">=", "<="),
    ">=": (">", "<"),
    "==": ("!=",),
    "!=": ("==",),
}
ARITHMETIC = {
    "+": ("-",),
    "-": ("+",),
    "*": ("/",),
    "/": ("*",),
    "%": ("*",),
    "+=": ("-=",),
    "-=": ("+=",),
    "*=": ("/=",),
    "/=": ("*=",),
}
# What may stand before a binary operator: the end of an operand.
OPERAND_END = ("id", "num", "str")
NOT_OPERANDS = KEYWORDS - {"this", "true", "false", "nullptr"}
PLAIN_RETURNS = {"0", "false", "nullptr", "{}", "0.0", "0.0f"}


def mutants(path: str, text: str) -> list[Mutant]:
    """Every fault the operators plant in one source text, in text order."""
    tokens = tokenize(text)
    in_code, in_type = _code_blocks(tokens)
    header = path.endswith(".h")
    skip = skipped_lines(text)
    found: list[Mutant] = []

    lines = text.split("\n")
    where = ["function"]

    def add(start: int, end: int, replacement: str, op: str, line: int, desc: str) -> None:
        if line not in skip:
            found.append(Mutant(path, line, start, end, replacement, op, desc, where[0]))

    def context(tok_index: int, replacement: str) -> str:
        """The changed token within its line, before and after."""
        tok = tokens[tok_index]
        line_start = text.rfind("\n", 0, tok.start) + 1
        line_end = text.find("\n", tok.end)
        line_end = len(text) if line_end < 0 else line_end
        left = text[line_start : tok.start].lstrip()
        right = text[tok.end : line_end].rstrip()
        if len(left) > 24:  # cut at a space, not within a word
            cut = left.find(" ", len(left) - 24)
            left = "..." + left[cut:] if cut >= 0 else left
        if len(right) > 24:
            cut = right.rfind(" ", 0, 24)
            right = right[:cut] + " ..." if cut > 0 else right
        return f"`{left}{tok.text}{right}` → `{left}{replacement}{right}`"

    for i, tok in enumerate(tokens):
        if in_code[i]:
            where[0] = "function"
        elif in_type[i] and not header:  # a type of this file alone
            where[0] = "constant"
        else:
            head = {t.text for t in tokens[_declaration_start(tokens, i) : i + 1]}
            constant = head & {"const", "constexpr"} and "extern" not in head and not header
            where[0] = "constant" if constant else "global"
        prev = tokens[i - 1] if i > 0 else None
        operand_before = prev is not None and (
            (prev.kind in OPERAND_END and prev.text not in NOT_OPERANDS)
            or prev.text in (")", "]")
        )
        binary = tok.kind == "punct" and _spaced(text, tok) and operand_before
        if binary and tok.text in COMPARISONS:
            for repl in COMPARISONS[tok.text]:
                add(tok.start, tok.end, repl, "comparison", tok.line, context(i, repl))
        elif binary and tok.text in ARITHMETIC:
            for repl in ARITHMETIC[tok.text]:
                add(tok.start, tok.end, repl, "arithmetic", tok.line, context(i, repl))
        elif tok.kind == "num":
            for repl, label in _number_variants(tok.text):
                add(tok.start, tok.end, repl, f"constant {label}", tok.line, context(i, repl))
        elif tok.kind == "id" and tok.text in ("true", "false"):
            repl = "false" if tok.text == "true" else "true"
            add(tok.start, tok.end, repl, "boolean", tok.line, context(i, repl))
        elif tok.kind == "punct" and tok.text == "!" and in_code[i]:
            add(tok.start, tok.end, "", "boolean", tok.line, context(i, ""))
        elif tok.kind == "id" and tok.text == "if" and in_code[i]:
            _branch(tokens, i, text, add)
        elif tok.kind == "id" and tok.text == "return" and in_code[i]:
            _return(tokens, i, text, add)
        if in_code[i] and _statement_start(tokens, i):
            _call_statement(tokens, i, text, add)
    return found


def _declaration_start(tokens: list[Token], i: int) -> int:
    """Index of the first token of the declaration that holds tokens[i],
    outside functions: after the last `;` or opening brace that is not an
    initialiser's."""
    initialiser_open = ("=", ",", "{", "(", "[", "]", "return")
    j = i - 1
    while j >= 0:
        t = tokens[j].text
        if t == ";":
            break
        if t == "{" and (j == 0 or tokens[j - 1].text not in initialiser_open):
            break
        j -= 1
    return j + 1


def _branch(tokens, i, text, add) -> None:
    j = i + 1
    if j >= len(tokens) or tokens[j].text != "(":  # `if constexpr` too
        return
    close = _matching(tokens, j)
    if close < 0:
        return
    start, end = tokens[j].start + 1, tokens[close].start
    cond = text[start:end]
    for forced in ("true", "false"):
        add(
            start,
            end,
            _keep_lines(cond, forced),
            f"branch {forced}",
            tokens[i].line,
            f"`if ({_shorten(cond, 48)})` → `if ({forced})`",
        )


def _return(tokens, i, text, add) -> None:
    j = i + 1
    depth = 0
    k = j
    while k < len(tokens):
        t = tokens[k].text
        if t in "([{":
            depth += 1
        elif t in ")]}":
            depth -= 1
        elif t == ";" and depth == 0:
            break
        k += 1
    if k >= len(tokens) or k == j:
        return
    start, end = tokens[j].start, tokens[k - 1].end
    value = text[start:end]
    if " ".join(value.split()) in PLAIN_RETURNS:
        return
    add(
        start,
        end,
        _keep_lines(value, "{}"),
        "return",
        tokens[i].line,
        f"`return {_shorten(value, 48)};` → `return {{}};`",
    )


def _statement_start(tokens: list[Token], i: int) -> bool:
    if i == 0:
        return False
    prev = tokens[i - 1].text
    if prev in (";", "{", "}", "else", "do"):
        return True
    if prev == ":" and i >= 2:
        # A case label or `default:`, not `a ? b : c` nor an access specifier.
        back = i - 2
        while back >= 0 and tokens[back].text not in (";", "{", "}", "case", "default", "?"):
            back -= 1
        return back >= 0 and tokens[back].text in ("case", "default")
    if prev == ")":
        # The closing parenthesis of an if, while or for head.
        depth = 0
        for back in range(i - 1, -1, -1):
            t = tokens[back].text
            if t == ")":
                depth += 1
            elif t == "(":
                depth -= 1
                if depth == 0:
                    return back > 0 and tokens[back - 1].text in ("if", "while", "for", "constexpr")
    return False


def _call_statement(tokens, i, text, add) -> None:
    """A statement that is a call alone (`f(x);`, `a.b->c(x);`) or a bare `new T(x);`."""
    j = i
    if tokens[j].text == "new":
        j += 1
    elif tokens[j].text == "::":
        j += 1
    first = j
    while j < len(tokens) and tokens[j].kind == "id" and tokens[j].text not in KEYWORDS:
        if j + 1 < len(tokens) and tokens[j + 1].text in (".", "->", "::"):
            j += 2
            continue
        break
    if j >= len(tokens) or tokens[j].kind != "id" or tokens[j].text in KEYWORDS:
        return
    if j + 1 >= len(tokens) or tokens[j + 1].text != "(":
        return
    close = _matching(tokens, j + 1)
    if close < 0 or close + 1 >= len(tokens) or tokens[close + 1].text != ";":
        return
    del first
    start, end = tokens[i].start, tokens[close + 1].end
    statement = text[start:end]
    add(
        start,
        end,
        _keep_lines(statement, ";"),
        "call deleted",
        tokens[i].line,
        f"`{_shorten(statement, 60)}` deleted",
    )


def mutant_id(m: Mutant, text: str, occurrence: int = 0) -> str:
    """A short name of a mutant that survives edits elsewhere in the file: the
    file, the code of the lines it changes, and the change itself."""
    line_start = text.rfind("\n", 0, m.start) + 1
    line_end = text.find("\n", m.end)
    line_end = len(text) if line_end < 0 else line_end
    before = " ".join(text[line_start:line_end].split())
    after = " ".join((text[line_start : m.start] + m.replacement + text[m.end : line_end]).split())
    key = f"{m.path}\0{before}\0{after}\0{occurrence}"
    return hashlib.sha1(key.encode()).hexdigest()[:10]


def mutants_with_ids(path: str, text: str) -> list[tuple[str, Mutant]]:
    seen: dict[str, int] = {}
    out = []
    for m in mutants(path, text):
        base = mutant_id(m, text)
        n = seen.get(base, 0)
        seen[base] = n + 1
        out.append((mutant_id(m, text, n) if n else base, m))
    return out
