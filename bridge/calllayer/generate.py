#!/usr/bin/python3
"""Generates both halves of the call layer from api.table.

Outputs, all in the output folder:
  api_types.h        enumerations and records, shared by both halves
  api_codec.h        record and enumeration codecs as templates over either half's reader and writer
  api_bodies.h       the core's body declarations, one per function (what a subsystem implements to bind it)
  unbound_bodies.cpp weak bodies that answer "not available" until a subsystem binds the function
  dispatch.cpp       the core's id switches, argument decoders, reply encoders and handle-count exports
  api_client.h/.cpp  the UI's typed wrappers and handle classes
"""
import argparse
import re
import sys
import zlib
from dataclasses import dataclass, field
from pathlib import Path

SCALARS = {
    "bool": ("bool", 1, "boolean"),
    "u8": ("std::uint8_t", 1, "u8"),
    "u16": ("std::uint16_t", 2, "u16"),
    "u32": ("std::uint32_t", 4, "u32"),
    "i32": ("std::int32_t", 4, "i32"),
    "u64": ("std::uint64_t", 8, "u64"),
    "f32": ("float", 4, "f32"),
    "text": ("std::string", 4, "text"),
    "bytes": ("std::vector<std::uint8_t>", 4, "bytes"),
}


@dataclass
class Type:
    kind: str  # scalar, list, opt, enum, record, handle
    name: str
    inner: "Type | None" = None


@dataclass
class Arg:
    name: str
    type: Type


@dataclass
class Function:
    id: int
    module: str
    mode: str
    name: str
    self_handle: str | None
    args: list[Arg]
    result: Type | None
    failure: str | None


@dataclass
class Api:
    content_hash: int = 0
    digest: str = ""
    handles: dict[str, int] = field(default_factory=dict)
    enums: dict[str, list[tuple[str, int]]] = field(default_factory=dict)
    records: dict[str, list[Arg]] = field(default_factory=dict)
    functions: list[Function] = field(default_factory=list)


class TableError(Exception):
    pass


def split_type(text):
    """Splits a type at its outer angle brackets: "list<opt<text>>" -> ("list", "opt<text>")."""
    m = re.fullmatch(r"(\w+)<(.+)>", text)
    return (m.group(1), m.group(2)) if m else (text, None)


def parse_type(api, text):
    outer, inner = split_type(text.strip())
    if inner is not None:
        if outer not in ("list", "opt"):
            raise TableError(f"unknown type form {text}")
        return Type(outer, outer, parse_type(api, inner))
    if outer in SCALARS:
        return Type("scalar", outer)
    if outer in api.enums:
        return Type("enum", outer)
    if outer in api.records:
        return Type("record", outer)
    if outer in api.handles:
        return Type("handle", outer)
    raise TableError(f"unknown type {text}")


def parse_fields(api, items):
    fields = []
    for item in items:
        name, _, type_text = item.partition(":")
        if not type_text:
            raise TableError(f"field {item} has no type")
        t = parse_type(api, type_text)
        if t.kind == "handle" or (t.inner and t.inner.kind == "handle"):
            raise TableError(f"field {item}: handles cross only as a method's self or a result")
        fields.append(Arg(name, t))
    return fields


FUNCTION_LINE = re.compile(
    r"(\d+)\s+(\w+)\s+(sync|normal|async)\s+(\w+)\((.*)\)\s*->\s*(\S+)(?:\s*!\s*(\w+))?")


def parse(text):
    api = Api()
    canonical = []
    seen_ids, seen_names = set(), set()
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        try:
            words = line.split()
            if words[0] == "content_hash":
                api.content_hash = int(words[1])
                api.digest = words[3]
                continue
            canonical.append(" ".join(words))
            if words[0] == "handle":
                api.handles[words[1]] = int(words[2])
            elif words[0] == "enum":
                variants, next_number = [], 0
                for v in words[2:]:
                    name, _, fixed = v.partition("=")
                    next_number = int(fixed) if fixed else next_number
                    variants.append((name, next_number))
                    next_number += 1
                api.enums[words[1]] = variants
            elif words[0] == "record":
                api.records[words[1]] = parse_fields(api, words[2:])
            else:
                m = FUNCTION_LINE.fullmatch(line)
                if not m:
                    raise TableError("not a function line")
                fid, module, mode, name, args_text, result, failure = m.groups()
                args = parse_fields_with_self(api, [a.strip() for a in args_text.split(",") if a.strip()])
                self_handle = None
                if args and args[0].name == "self":
                    self_handle = args.pop(0).type.name
                result_type = None if result == "nothing" else parse_type(api, result)
                if failure is not None and failure not in api.enums:
                    raise TableError(f"failure {failure} is not an enumeration")
                if int(fid) in seen_ids or name in seen_names:
                    raise TableError(f"function {fid} {name} declared twice")
                seen_ids.add(int(fid))
                seen_names.add(name)
                api.functions.append(Function(int(fid), module, mode, name, self_handle, args, result_type, failure))
        except (TableError, ValueError, IndexError) as e:
            raise TableError(f"api.table:{number}: {e}") from None
    digest = f"{zlib.crc32(chr(10).join(canonical).encode()):08x}"
    return api, digest


def parse_fields_with_self(api, items):
    args = []
    for i, item in enumerate(items):
        name, _, type_text = item.partition(":")
        if name == "self":
            if i != 0 or type_text not in api.handles:
                raise TableError("self must come first and name a handle type")
            args.append(Arg("self", Type("handle", type_text)))
        else:
            args.extend(parse_fields(api, [item]))
    return args


# ---- shared naming ----

def camel(name):
    """start_share -> startShare; JoinHandle_send_key -> sendKey (the handle prefix is the class)."""
    parts = name.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


def method_name(fn):
    base = fn.name[len(fn.self_handle) + 1:] if fn.self_handle else fn.name
    return camel(base)


def min_size(api, t):
    if t.kind == "scalar":
        return SCALARS[t.name][1]
    if t.kind == "enum":
        return 4
    if t.kind == "list":
        return 4
    if t.kind == "opt":
        return 1
    if t.kind == "record":
        return sum(min_size(api, f.type) for f in api.records[t.name])
    if t.kind == "handle":
        return 8
    raise AssertionError(t)


def value_type(t, handle_type):
    """The C++ type of a value; handle_type maps a handle name to the side's handle type."""
    if t.kind == "scalar":
        return SCALARS[t.name][0]
    if t.kind in ("enum", "record"):
        return f"api::{t.name}"
    if t.kind == "list":
        return f"std::vector<{value_type(t.inner, handle_type)}>"
    if t.kind == "opt":
        if t.inner.kind == "handle":
            return handle_type(t.inner.name, optional=True)
        return f"std::optional<{value_type(t.inner, handle_type)}>"
    if t.kind == "handle":
        return handle_type(t.name, optional=False)
    raise AssertionError(t)


def read_expr(api, t, r, handle_read=None):
    """A C++ expression that reads a value of type t from reader r (a template-dependent reader)."""
    if t.kind == "scalar":
        return f"{r}.{SCALARS[t.name][2]}()"
    if t.kind in ("enum", "record"):
        return f"read_{t.name}({r})"
    if t.kind == "list":
        item = value_type(t.inner, lambda n, optional: "")
        return (f"{r}.template list<{item}>({min_size(api, t.inner)}, "
                f"[](auto& r) {{ return {read_expr(api, t.inner, 'r')}; }})")
    if t.kind == "opt":
        if t.inner.kind == "handle":
            return handle_read(t.inner.name, optional=True)
        item = value_type(t.inner, lambda n, optional: "")
        return f"{r}.template optional<{item}>([](auto& r) {{ return {read_expr(api, t.inner, 'r')}; }})"
    if t.kind == "handle":
        return handle_read(t.name, optional=False)
    raise AssertionError(t)


def write_stmts(api, t, w, v, indent, handle_write=None, depth=0):
    """C++ statements that write value v of type t to writer w."""
    pad = " " * indent
    if t.kind == "scalar":
        return [f"{pad}{w}.{SCALARS[t.name][2]}({v});"]
    if t.kind == "enum":
        return [f"{pad}{w}.i32(static_cast<std::int32_t>({v}));"]
    if t.kind == "record":
        return [f"{pad}write_{t.name}({w}, {v});"]
    if t.kind == "list":
        item = f"item{depth}"
        return ([f"{pad}{w}.count({v}.size());", f"{pad}for (const auto& {item} : {v}) {{"]
                + write_stmts(api, t.inner, w, item, indent + 2, handle_write, depth + 1) + [f"{pad}}}"])
    if t.kind == "opt":
        if t.inner.kind == "handle":
            return [f"{pad}{handle_write(t.inner.name, v, optional=True)};"]
        return ([f"{pad}{w}.boolean({v}.has_value());", f"{pad}if ({v}) {{"]
                + write_stmts(api, t.inner, w, f"(*{v})", indent + 2, handle_write, depth + 1) + [f"{pad}}}"])
    if t.kind == "handle":
        return [f"{pad}{handle_write(t.name, v, optional=False)};"]
    raise AssertionError(t)


HEADER = "// Generated by bridge/calllayer/generate.py from api.table. Do not edit.\n"


# ---- api_types.h and api_codec.h ----

def gen_types(api):
    out = [HEADER, "#pragma once", "#include <cstdint>", "#include <optional>", "#include <string>",
           "#include <string_view>", "#include <vector>", "", "namespace varno::api {", "",
           "// The number both halves compare before the first call.",
           f"inline constexpr std::int32_t content_hash = {api.content_hash};", "",
           "// Per enumeration: its name and which numbers it has.", "template <class E>", "struct EnumTraits;", ""]
    for name, variants in api.enums.items():
        out.append(f"enum class {name} : std::int32_t {{ "
                   + ", ".join(f"{v} = {n}" for v, n in variants) + " };")
        numbers = " || ".join(f"n == {n}" for _, n in variants)
        out.append(f"[[nodiscard]] constexpr bool is_{name}(std::int32_t n) noexcept {{ return {numbers}; }}")
        cases = " ".join(f'case {name}::{v}: return "{name}.{v}";' for v, _ in variants)
        out.append(f"[[nodiscard]] constexpr std::string_view to_string({name} v) noexcept {{ "
                   f"switch (v) {{ {cases} }} return \"{name}.?\"; }}")
        out.append(f"template <>")
        out.append(f"struct EnumTraits<{name}> {{ static constexpr std::string_view name = \"{name}\"; "
                   f"static constexpr bool (*known)(std::int32_t) = is_{name}; }};")
        out.append("")
    for name, fields in api.records.items():
        out.append(f"struct {name} {{")
        for f in fields:
            out.append(f"  {value_type(f.type, None)} {f.name}{{}};")
        out.append(f"  friend bool operator==(const {name}&, const {name}&) = default;")
        out.append("};")
        out.append("")
    out.append("}  // namespace varno::api")
    return "\n".join(out) + "\n"


def gen_codec(api):
    out = [HEADER, "#pragma once",
           "// Readers and writers of both halves share these: a reader has boolean() ... bytes(), list, optional",
           "// and enumeration; a writer has the same scalar writes and count.",
           '#include "api_types.h"', "", "namespace varno::api {", ""]
    for name in api.enums:
        out += [f"template <class Reader>", f"{name} read_{name}(Reader& r) {{",
                f'  return r.template enumeration<{name}>("{name}", is_{name});', "}", ""]
    for name, fields in api.records.items():
        out += [f"template <class Reader>", f"{name} read_{name}(Reader& r) {{", f"  {name} v;"]
        for f in fields:
            out.append(f"  v.{f.name} = {read_expr(api, f.type, 'r')};")
        out += ["  return v;", "}", ""]
        out += [f"template <class Writer>", f"void write_{name}(Writer& w, const {name}& v) {{"]
        for f in fields:
            out += write_stmts(api, f.type, "w", f"v.{f.name}", 2)
        out += ["}", ""]
    out.append("}  // namespace varno::api")
    return "\n".join(out) + "\n"


# ---- the core half ----

def core_handle_type(name, optional):
    return f"std::shared_ptr<api::{name}>"


def core_result_type(fn):
    if fn.result is None:
        value = "void"
    else:
        value = value_type(fn.result, core_handle_type)
    if fn.failure:
        return f"std::expected<{value}, api::{fn.failure}>"
    return value


def core_body_type(fn):
    t = core_result_type(fn)
    return f"boost::asio::awaitable<{t}>" if fn.mode == "async" else t


def core_params(fn):
    params = []
    if fn.self_handle:
        params.append(f"std::shared_ptr<{fn.self_handle}> self" if fn.mode == "async" else f"{fn.self_handle}& self")
    for a in fn.args:
        params.append(f"{value_type(a.type, core_handle_type).replace('api::', '')} {a.name}")
    return ", ".join(params)


def gen_bodies_h(api):
    out = [HEADER, "#pragma once",
           "// One body per API function. A subsystem binds a function by defining its body (this exact",
           "// signature) in a binding file of a library registered with varno_calllayer_bindings(); until then",
           "// the weak body of unbound_bodies.cpp answers that the function is not available.",
           "//",
           "// A body runs in its function's mode: sync on the caller's thread, normal on the worker pool, async",
           "// as a task on the asynchronous runtime (an async body is called on the caller's thread, and its",
           "// awaitable is the task). A fault (any exception) becomes the call's fault reply.",
           "// Handle methods get their object; the call holds it until the body has finished. A handle result",
           "// is a new object for the handle table; an optional handle result is absent when the pointer is null.",
           "#include <boost/asio/awaitable.hpp>", "", "#include <expected>", "#include <memory>",
           '#include "api_types.h"', "", "namespace varno::api {", ""]
    for name in api.handles:
        out.append(f"class {name};")
    out.append("")
    for fn in api.functions:
        out.append(f"{core_body_type(fn).replace('api::', '')} {fn.name}({core_params(fn)});")
    out += ["", "}  // namespace varno::api"]
    return "\n".join(out) + "\n"


def gen_unbound(api):
    out = [HEADER, "// Weak bodies: a binding file's body of the same signature replaces each one at link time.",
           '#include "api_bodies.h"', '#include "calllayer/fault.h"', "", "namespace varno::api {", ""]
    for fn in api.functions:
        params = re.sub(r" (\w+)(,|$)", r"\2", core_params(fn))  # unnamed parameters
        out.append(f"[[gnu::weak]] {core_body_type(fn).replace('api::', '')} {fn.name}({params}) {{")
        out.append(f'  calllayer::throw_not_available("{fn.name}");')
        if fn.mode == "async":  # a coroutine, so that the fault comes from the task
            result = core_result_type(fn).replace("api::", "")
            out.append("  co_return;" if result == "void" else f"  co_return {result}{{}};")
        out.append("}")
    out += ["", "}  // namespace varno::api"]
    return "\n".join(out) + "\n"


def core_handle_read(name, optional):
    return f'hold<api::{name}>(in, lookup)'


def core_handle_write(name, v, optional):
    return f"write_new_{name}(out, std::move({v}), {'true' if optional else 'false'})"


def gen_dispatch(api):
    out = [HEADER, '#include "calllayer/dispatch.h"', "", "#include <expected>", "#include <memory>",
           "#include <utility>", "", '#include "api_bodies.h"', '#include "api_codec.h"',
           '#include "calllayer/call_runner.h"', '#include "calllayer/handle_table.h"', "",
           "namespace varno::calllayer {", "", "using namespace api;", ""]
    for name in api.handles:
        # Never destroyed, like the call handler: a call that ends on the runtime's threads while the process's
        # static objects go still counts its handle down.
        out += [f"template <>", f"HandleTable& table_of<api::{name}>() {{",
                f'  static auto* const table = new HandleTable("{name}");', "  return *table;", "}", ""]
    out += ["HandleTable* find_handle_table(std::string_view type_name) {"]
    for name in api.handles:
        out.append(f'  if (type_name == "{name}") return &table_of<api::{name}>();')
    out += ["  return nullptr;", "}", "", "namespace {", ""]
    for name, hint in api.handles.items():
        out += [f"void write_new_{name}(Writer& out, std::shared_ptr<api::{name}> object, bool optional) {{",
                "  if (optional) {", "    out.boolean(object != nullptr);", "    if (!object) return;",
                '  } else if (!object) {', f'    throw Fault("{name} result without an object");', "  }",
                f"  out.u64(table_of<api::{name}>().insert(std::move(object)));",
                f"  out.i32({hint});", "}", ""]
    for fn in api.functions:
        out += gen_entry(api, fn)
    out += ["}  // namespace", ""]
    # switches
    out += ["wire::Bytes dispatch_sync(std::int32_t id, ArgumentMessage message) {", "  switch (id) {"]
    for fn in api.functions:
        if fn.mode == "sync":
            out.append(f"    case {fn.id}: return run_sync(std::move(message), sync_{fn.name});")
    out += ["  }", '  die_unknown_id("bridge_dispatch_sync", id);', "}", ""]
    out += ["void dispatch_primary(std::int32_t id, Port port, ArgumentMessage message) {", "  switch (id) {"]
    for fn in api.functions:
        if fn.mode != "sync":
            out.append(f'    case {fn.id}: return start_call("{fn.name}", port, std::move(message), '
                       f'start_{fn.name});')
    out += ["  }", '  die_unknown_id("bridge_dispatch_primary", id);', "}", ""]
    out += ["bool check_arguments(std::int32_t id, wire::ByteView message) {", "  Reader in(message);",
            "  const auto lookup = Lookup::skip;", "  switch (id) {"]
    for fn in api.functions:
        out.append(f"    case {fn.id}: (void)decode_{fn.name}(in, lookup); break;")
    out += ["    default: return false;", "  }", "  in.finish();", "  return true;", "}", ""]
    out += ["}  // namespace varno::calllayer", ""]
    # count exports
    out += ['extern "C" {', ""]
    for name in api.handles:
        table = f"varno::calllayer::table_of<varno::api::{name}>()"
        out += [f'__attribute__((visibility("default"))) void bridge_handle_increment_{name}(std::uint64_t id) '
                f"noexcept {{", f"  varno::calllayer::count_up({table}, id);", "}",
                f'__attribute__((visibility("default"))) void bridge_handle_decrement_{name}(std::uint64_t id) '
                f"noexcept {{", f"  varno::calllayer::count_down({table}, id);", "}", ""]
    out.append('}  // extern "C"')
    return "\n".join(out) + "\n"


def gen_entry(api, fn):
    args_struct = f"Args_{fn.name}"
    out = [f"// {fn.id} {fn.name} ({fn.mode})", f"struct {args_struct} {{"]
    if fn.self_handle:
        out.append("  CallHandle self;")
    for a in fn.args:
        out.append(f"  {value_type(a.type, core_handle_type)} {a.name};")
    unused = "" if fn.args or fn.self_handle else "[[maybe_unused]] "
    lookup_unused = "" if fn.self_handle else "[[maybe_unused]] "
    out += ["};", "",
            f"{args_struct} decode_{fn.name}({unused}Reader& in, {lookup_unused}Lookup lookup) {{",
            f"  {args_struct} args;"]
    if fn.self_handle:
        out.append(f"  args.self = {core_handle_read(fn.self_handle, False)};")
    for a in fn.args:
        out.append(f"  args.{a.name} = {read_expr(api, a.type, 'in')};")
    out += ["  return args;", "}", ""]

    # reply encoder: takes the body's result
    result_t = core_result_type(fn)
    if result_t == "void":
        out += [f"wire::Bytes reply_{fn.name}() {{", "  Writer out(Action::success);", "  return out.take();", "}", ""]
    else:
        out += [f"wire::Bytes reply_{fn.name}({result_t} result) {{"]
        value = "result"
        if fn.failure:
            out += ["  if (!result) {", "    Writer out(Action::failure);",
                    "    out.i32(static_cast<std::int32_t>(result.error()));", "    return out.take();", "  }"]
            value = "*result"
        out.append("  Writer out(Action::success);")
        if fn.result is not None:
            out += write_stmts(api, fn.result, "out", value, 2, core_handle_write)
        out += ["  return out.take();", "}", ""]

    call_args = []
    if fn.self_handle:
        call_args.append("std::move(self)" if fn.mode == "async" else f"args.self.object<api::{fn.self_handle}>()")
    call_args += [f"std::move(args.{a.name})" for a in fn.args]
    call = f"api::{fn.name}({', '.join(call_args)})"
    is_void = result_t == "void"
    has_args = bool(fn.args or fn.self_handle)
    decode = (f"  auto args = decode_{fn.name}(in, Lookup::resolve);" if has_args
              else f"  (void)decode_{fn.name}(in, Lookup::resolve);")

    if fn.mode == "sync":
        out += [f"wire::Bytes sync_{fn.name}(ArgumentMessage message) {{", "  Reader in(message.view());",
                decode, "  in.finish();", "  message.free();"]
        out += [f"  {call};", f"  return reply_{fn.name}();"] if is_void else [f"  return reply_{fn.name}({call});"]
        out += ["}", ""]
    elif fn.mode == "normal":
        capture = "[args = std::move(args)]() mutable" if has_args else "[]"
        out += [f"void start_{fn.name}(Port port, ArgumentMessage message) {{", "  Reader in(message.view());",
                decode, "  in.finish();", "  message.free();",
                f'  queue_job(port, "{fn.name}", {capture} {{']
        out += [f"    {call};", f"    return reply_{fn.name}();"] if is_void else [
            f"    return reply_{fn.name}({call});"]
        out += ["  });", "}", ""]
    else:
        # The body is called on the caller's thread and its awaitable runs as the task: a body that is no
        # coroutine itself can do its first step in the order of the calls.
        out += [f"boost::asio::awaitable<wire::Bytes> run_{fn.name}(boost::asio::awaitable<{result_t}> work) {{"]
        if is_void:
            out += ["  co_await std::move(work);", f"  co_return reply_{fn.name}();"]
        else:
            out += ["  auto result = co_await std::move(work);", f"  co_return reply_{fn.name}(std::move(result));"]
        out += ["}", "",
                f"void start_{fn.name}(Port port, ArgumentMessage message) {{", "  Reader in(message.view());",
                decode, "  in.finish();", "  message.free();"]
        if fn.self_handle:
            out += [f"  auto self = args.self.shared<api::{fn.self_handle}>();",
                    "  auto held = std::move(args.self);",
                    f"  auto work = {call};",
                    f'  spawn_call(port, "{fn.name}", std::move(held), run_{fn.name}(std::move(work)));']
        else:
            out += [f"  auto work = {call};",
                    f'  spawn_call(port, "{fn.name}", CallHandle{{}}, run_{fn.name}(std::move(work)));']
        out += ["}", ""]
    return out


# ---- the catalogue: every function with a well-formed argument message, for tests, fuzzing and benchmarks ----

def sample_bytes(api, t):
    """The smallest well-formed encoding of a value of type t: zeros, empty, absent, the first variant."""
    if t.kind == "scalar":
        return bytes(SCALARS[t.name][1])
    if t.kind == "enum":
        return api.enums[t.name][0][1].to_bytes(4, "little", signed=True)
    if t.kind == "list":
        return bytes(4)
    if t.kind == "opt":
        return bytes(1)
    if t.kind == "record":
        return b"".join(sample_bytes(api, f.type) for f in api.records[t.name])
    raise AssertionError(t)


def gen_catalogue_h(api):
    return "\n".join([HEADER, "#pragma once",
                      "// Every function of the API with its mode and the smallest well-formed arguments after its",
                      "// handle (zeros, empty texts and lists, absent optionals, first variants).",
                      "#include <cstdint>", "#include <span>", "#include <string_view>", "",
                      "namespace varno::api {", "", "enum class Mode { sync, normal, async };", "",
                      "struct FunctionInfo {", "  std::int32_t id;", "  std::string_view name;", "  Mode mode;",
                      "  std::string_view self_handle;  // empty for a function that is no method",
                      "  std::string_view sample_arguments;  // after the handle's 8 bytes", "};", "",
                      "[[nodiscard]] std::span<const FunctionInfo> function_catalogue();", "",
                      "}  // namespace varno::api", ""])


def gen_catalogue_cpp(api):
    out = [HEADER, '#include "api_catalogue.h"', "", "namespace varno::api {", "", "namespace {", "",
           "using namespace std::string_view_literals;", "", "constexpr FunctionInfo functions[] = {"]
    for fn in api.functions:
        sample = b"".join(sample_bytes(api, a.type) for a in fn.args)
        literal = "".join(f"\\x{b:02x}" for b in sample)
        out.append(f'    {{{fn.id}, "{fn.name}", Mode::{fn.mode}, "{fn.self_handle or ""}", "{literal}"sv}},')
    out += ["};", "", "}  // namespace", "",
            "std::span<const FunctionInfo> function_catalogue() { return functions; }", "",
            "}  // namespace varno::api", ""]
    return "\n".join(out)


# ---- the UI half ----

def ui_handle_type(name, optional):
    return f"std::optional<{name}Impl>" if optional else f"{name}Impl"


def ui_result_type(fn):
    return "void" if fn.result is None else value_type(fn.result, ui_handle_type)


def ui_param(a):
    t = value_type(a.type, ui_handle_type)
    if a.type.kind == "scalar" and a.type.name not in ("text", "bytes") or a.type.kind == "enum":
        return f"{t} {a.name}"
    return f"const {t}& {a.name}"


def ui_failure(fn):
    return f"api::{fn.failure}" if fn.failure else "NoFailure"


def ui_signature(fn, qualified):
    params = [ui_param(a) for a in fn.args]
    result = ui_result_type(fn)
    owner = f"{fn.self_handle}Impl::" if (qualified and fn.self_handle) else ""
    name = method_name(fn)
    const = " const" if fn.self_handle else ""
    if fn.mode == "sync":
        return f"Outcome<{result}, {ui_failure(fn)}> {owner}{name}({', '.join(params)}){const}"
    params.append(f"Done<{result}, {ui_failure(fn)}> done")
    return f"void {owner}{name}({', '.join(params)}){const}"


def ui_handle_read(name, optional):
    return f"read_{'optional_' if optional else ''}handle<{name}Impl>(in)"


def gen_client_h(api):
    out = [HEADER, "#pragma once",
           "// Typed wrappers of every API function: sync ones answer at once, port ones call `done` on the",
           "// post hook's loop. Handle classes own one counted reference to their core object each.",
           "#include <cstdint>", "#include <optional>", "#include <string>", "#include <vector>", "",
           '#include "api_types.h"', '#include "calllayer/opaque_handle.h"', '#include "calllayer/outcome.h"', "",
           "namespace varno::app {", ""]
    out += [f"class {name}Impl;" for name in api.handles] + [""]
    for name in api.handles:
        out += [f"class {name}Impl : public OpaqueHandle {{", " public:",
                f"  static constexpr const char* type_name = \"{name}\";",
                f"  {name}Impl(std::uint64_t id, std::int32_t size_hint);", ""]
        for fn in api.functions:
            if fn.self_handle == name:
                out.append(f"  // {fn.id} {fn.name}")
                out.append(f"  {'[[nodiscard]] ' if fn.mode == 'sync' else ''}{ui_signature(fn, False)};")
        out += ["};", ""]
    out.append("// Functions that are not methods of a handle.")
    for fn in api.functions:
        if not fn.self_handle:
            out.append(f"// {fn.id} {fn.name}")
            out.append(f"{'[[nodiscard]] ' if fn.mode == 'sync' else ''}{ui_signature(fn, False)};")
    out += ["", "}  // namespace varno::app"]
    return "\n".join(out) + "\n"


def gen_client_cpp(api):
    out = [HEADER, '#include "api_client.h"', "", "#include <utility>", "", '#include "api_codec.h"',
           '#include "calllayer/client_call.h"', "", "namespace varno::app {", "", "using namespace api;", ""]
    for name in api.handles:
        out += [f"{name}Impl::{name}Impl(std::uint64_t id, std::int32_t size_hint)",
                f"    : OpaqueHandle(handle_type_functions(\"{name}\"), id, size_hint) {{}}", ""]
    for fn in api.functions:
        result = ui_result_type(fn)
        failure = ui_failure(fn)
        mode = "CallMode::sync" if fn.mode == "sync" else "CallMode::port"
        writes = []
        if fn.self_handle:
            writes.append("    pass_handle(out);")
        for a in fn.args:
            writes += write_stmts(api, a.type, "out", a.name, 4)
        if fn.result is None:
            decode = "[](ReplyReader&) {}"
        else:
            decode = f"[](ReplyReader& in) {{ return {read_expr(api, fn.result, 'in', ui_handle_read)}; }}"
        out.append(ui_signature(fn, True) + " {")
        encoder = ["  auto encode = [&](ArgumentBuffer& out) {"] + writes + ["  };"]
        out += encoder
        if fn.mode == "sync":
            out.append(f"  return call_sync<{result}, {failure}>({fn.id}, encode, {decode});")
        else:
            out.append(f"  call_port<{result}, {failure}>({fn.id}, encode, {decode}, std::move(done));")
        out += ["}", ""]
    out += ["}  // namespace varno::app"]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("out")
    options = parser.parse_args()
    try:
        api, digest = parse(Path(options.table).read_text())
    except TableError as e:
        sys.exit(str(e))
    if digest != api.digest:
        sys.exit(f"api.table changed (its digest is now {digest}): give the API a new content_hash and write "
                 f"the digest on the content_hash line, so that halves of different tables refuse each other")
    out = Path(options.out)
    out.mkdir(parents=True, exist_ok=True)
    files = {
        "api_types.h": gen_types(api),
        "api_codec.h": gen_codec(api),
        "api_bodies.h": gen_bodies_h(api),
        "unbound_bodies.cpp": gen_unbound(api),
        "dispatch.cpp": gen_dispatch(api),
        "api_client.h": gen_client_h(api),
        "api_client.cpp": gen_client_cpp(api),
        "api_catalogue.h": gen_catalogue_h(api),
        "api_catalogue.cpp": gen_catalogue_cpp(api),
    }
    for name, text in files.items():
        path = out / name
        if not path.exists() or path.read_text() != text:
            path.write_text(text)


if __name__ == "__main__":
    main()
