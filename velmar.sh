#!/usr/bin/env bash
# VelmarPOS set-up: installs what is missing, builds, brings up the project's own
# PostgreSQL server, creates the database POS from db/, writes the settings, then
# starts the back office or runs the tests.
#
#   ./velmar.sh start     set everything up, then start build/Store
#   ./velmar.sh cashier   set everything up, then start the cashier build/StoreCashier
#   ./velmar.sh test      set everything up, then run the tests
#   ./velmar.sh bench     set everything up, then run the benchmarks (scratch databases)
#   ./velmar.sh db        only the database part (server, role, POS, settings, database files)
#   ./velmar.sh build     only install and build the three programs
#   ./velmar.sh stop      stop the project's database server
#   ./velmar.sh resetdb   drop POS and create it again from db/
#   ./velmar.sh sercon    set everything up, then start build/Sercon (the set-up tool)
#   ./velmar.sh styles [folder]   lay the starter styles into a program folder (build/)
#
# Environment: VELMAR_PG_PORT (15432), VELMAR_DB_USER (sa), VELMAR_DB_PASSWORD, VELMAR_JOBS (nproc),
# VELMAR_DB_NAME (POS), VELMAR_PROGRAM_DIR (the folder of the shop's database files, build/).
set -euo pipefail

ROOT=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
cd "$ROOT"

PG_BIN=/usr/lib/postgresql/15/bin
PG_PORT=${VELMAR_PG_PORT:-15432}
# Defaults of the program's settings POS/UserName and POS/Password.
DEFAULT_DB_USER=sa
DEFAULT_DB_PASSWORD=ZX731804265
DB_USER=${VELMAR_DB_USER:-$DEFAULT_DB_USER}
DB_PASSWORD=${VELMAR_DB_PASSWORD:-$DEFAULT_DB_PASSWORD}
DB_NAME=${VELMAR_DB_NAME:-POS}
# Build and test jobs at once (VELMAR_JOBS), all cores unless told.
JOBS=${VELMAR_JOBS:-$(nproc)}

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
          libpq-dev libssl-dev postgresql-15 libxlsxwriter-dev libzint-dev fonts-noto-cjk libgtest-dev
          poppler-utils qt6-translations-l10n)

log() { printf 'velmar: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

is_root() { [[ $(id -u) -eq 0 ]]; }

# ---------------------------------------------------------------- packages

install_packages() {
    local missing=() pkg
    for pkg in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [[ ${#missing[@]} -eq 0 ]] && return
    log "installing: ${missing[*]}"
    local sudo=()
    if ! is_root; then
        command -v sudo >/dev/null || die "not root and no sudo; install as root: ${missing[*]}"
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# ---------------------------------------------------------------- build

# The three programs are what `start`, `cashier`, `sercon` and `build` build; the tests and the
# benchmarks are built only by the commands that run them.
PROGRAMS=(Store StoreCashier Sercon)

# Builds the named targets of build/.
build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j"$JOBS" --target "$@"
}

build_programs() { build "${PROGRAMS[@]}"; }

bench_programs() {
    local file
    for file in bench/*Bench.cpp; do
        [[ -f $file ]] && basename "$file" .cpp
    done
    return 0
}

# ---------------------------------------------------------------- test build

# The tests run in a build of their own, under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the Qt headers precompiled so that a build from scratch stays short.
TEST_BUILD=build-asan

build_tests() {
    cmake -S . -B "$TEST_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DVELMAR_SANITIZE=ON -DVELMAR_PCH=ON
    cmake --build "$TEST_BUILD" -j"$JOBS"
}

# Any finding ends the test program; Qt keeps some objects until exit, so leaks are not findings.
sanitizer_env() {
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# ---------------------------------------------------------------- styles

# Starter bill styles and list and label layouts, laid into a program folder; a file already
# there is the shop's own and is kept. The print menus' 修改风格 and 默认风格 list every style of
# a kind but its default, so each kind that has the menu also gets its starter as the style 标准
# (the grouped delivery, xse, has none).
install_styles() {
    local dir=$1 file kind
    mkdir -p "$dir"
    for file in "$ROOT"/styles/*; do
        [[ -f $file ]] || continue
        lay_style "$file" "$dir/$(basename "$file")"
    done
    for kind in cgs xsf cgd xsd rkd ckd pdd dbc dbr; do
        lay_style "$ROOT/styles/default.$kind" "$dir/标准.$kind"
    done
}

lay_style() {
    [[ -e $2 ]] || cp "$1" "$2"
}

# ---------------------------------------------------------------- build stamp

# What the installed packages and the build of `start` depend on: the package list, this script
# and every source file. An unchanged stamp lets a second start skip both steps.
STAMP_FILE=build/.velmar-stamp

source_stamp() {
    {
        printf '%s\n' "${PACKAGES[@]}"
        if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
            git -C "$ROOT" ls-files -z --cached --others --exclude-standard |
                LC_ALL=C sort -z | xargs -0 -r sha1sum 2>/dev/null
        else
            find . -path ./build -prune -o -path './build-*' -prune -o -path ./.pgdata -prune -o \
                -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha1sum
        fi
    } | sha1sum | cut -d' ' -f1
}

# The stamp is taken before the build and written only after it succeeded.
install_and_build() {
    local stamp
    stamp=$(source_stamp)
    if ! [[ -x build/Store && -x build/StoreCashier && -x build/Sercon && -f $STAMP_FILE && $(cat "$STAMP_FILE") == "$stamp" ]]; then
        install_packages
        build_programs
        printf '%s\n' "$stamp" > "$STAMP_FILE"
    fi
    install_styles build
}

# ---------------------------------------------------------------- database server

# PostgreSQL refuses to run as root, so root runs the server as the `postgres`
# system user; anyone else runs it as themselves.
if is_root; then PG_ADMIN=postgres; else PG_ADMIN=$(id -un); fi

as_admin() {
    # cd / because the server user may not be allowed into the caller's folder.
    if is_root; then
        (cd / && runuser -u "$PG_ADMIN" -- "$@")
    else
        "$@"
    fi
}

# Writes stdin to a file in the data folder, which only the server user may enter.
admin_write() { as_admin tee "$@" >/dev/null; }

# A folder the set-up makes or takes as it is: never through a symbolic link, never one that
# someone else owns (root runs chown on it, which a planted link would turn onto any file).
safe_dir() {
    local dir=$1 owner=$2 mode=$3
    [[ -L $dir ]] && die "$dir is a symbolic link; refusing to use it"
    if [[ -e $dir ]]; then
        [[ -d $dir ]] || die "$dir is not a folder; refusing to use it"
        [[ $(stat -c %U "$dir") == "$owner" ]] || die "$dir belongs to $(stat -c %U "$dir"), not $owner; refusing to use it"
        return 0
    fi
    # Without -p, so nothing planted meanwhile is taken for ours.
    mkdir -m "$mode" "$dir"
    [[ $owner == "$(id -un)" ]] || chown -h "$owner:" "$dir"
}

choose_data_dir() {
    PG_DATA=$ROOT/.pgdata
    PG_DATA_PARENT=
    # The server user must reach the data folder through every parent folder. When
    # it cannot (e.g. a clone under /root), keep the cluster outside the tree rather
    # than loosen the permissions of someone's home folder.
    if is_root && ! runuser -u "$PG_ADMIN" -- test -x "$ROOT" 2>/dev/null; then
        PG_DATA_PARENT=/var/tmp/velmarpos-$(printf '%s' "$ROOT" | cksum | cut -d' ' -f1)
        PG_DATA=$PG_DATA_PARENT/pgdata
        log "the postgres user cannot enter $ROOT; database cluster kept in $PG_DATA"
    fi
    # A unix socket path is limited to about 107 bytes.
    if (( ${#PG_DATA} <= 80 )); then PG_SOCKET_DIR=$PG_DATA; else PG_SOCKET_DIR=/tmp; fi
    PG_LOG=$PG_DATA/server.log
}

# The parent outside the tree is root's and writable by root alone, so nobody can plant
# anything in it.
make_data_dir() {
    if [[ -n $PG_DATA_PARENT ]]; then
        safe_dir "$PG_DATA_PARENT" root 755
        chmod go-w "$PG_DATA_PARENT"
    fi
    safe_dir "$PG_DATA" "$PG_ADMIN" 700
}

init_cluster() {
    make_data_dir
    [[ -f $PG_DATA/PG_VERSION ]] && return
    log "creating database cluster in $PG_DATA"
    as_admin "$PG_BIN/initdb" -D "$PG_DATA" -U "$PG_ADMIN" -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 >/dev/null
    admin_write "$PG_DATA/pg_hba.conf" <<EOF
# The administrator by its system user on the socket; everyone else by password.
local all $PG_ADMIN peer
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
host  all all ::1/128 scram-sha-256
EOF
    echo "include_if_exists = 'velmar.conf'" | admin_write -a "$PG_DATA/postgresql.conf"
}

# Rewritten on every start so that a changed VELMAR_PG_PORT takes effect. The tuning below was
# measured with bench/SearchBench on a shop's year (see README): each line stays only because
# the windows' statements are faster with it.
write_server_conf() {
    admin_write "$PG_DATA/velmar.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $PG_PORT
unix_socket_directories = '$PG_SOCKET_DIR'
# The windows' statements are short: compiling them costs more than it saves.
jit = off
# Sorts and hashes of a month's search or statistics stay in memory instead of spilling.
work_mem = '32MB'
# A till whose line died (cable pulled, computer off) would keep its open transaction, and the
# rows it locked, until the system's keep-alive of two hours: the server notices within a minute.
tcp_keepalives_idle = 20
tcp_keepalives_interval = 10
tcp_keepalives_count = 3
tcp_user_timeout = 60000
EOF
}

server_running() { as_admin "$PG_BIN/pg_ctl" -D "$PG_DATA" status >/dev/null 2>&1; }

running_port() { sed -n 4p "$PG_DATA/postmaster.pid" 2>/dev/null || true; }

start_server() {
    write_server_conf
    if server_running; then
        if [[ $(running_port) == "$PG_PORT" ]]; then
            as_admin "$PG_BIN/pg_ctl" -D "$PG_DATA" reload >/dev/null
            return
        fi
        log "server runs on port $(running_port); restarting on $PG_PORT"
        as_admin "$PG_BIN/pg_ctl" -D "$PG_DATA" -w -m fast stop >/dev/null
    fi
    log "starting PostgreSQL on 127.0.0.1:$PG_PORT"
    if ! as_admin "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_LOG" -w -t 60 start >/dev/null; then
        tail -n 20 "$PG_LOG" >&2 || true
        die "the database server did not start (log: $PG_LOG)"
    fi
}

wait_ready() {
    for _ in $(seq 60); do
        "$PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$PG_PORT" && return
        sleep 1
    done
    die "the database server on port $PG_PORT is not ready (log: $PG_LOG)"
}

stop_server() {
    choose_data_dir
    if [[ -f $PG_DATA/PG_VERSION ]] && server_running; then
        as_admin "$PG_BIN/pg_ctl" -D "$PG_DATA" -w -m fast stop
    else
        log "the database server is not running"
    fi
}

# psql as the cluster's administrator over the socket.
psql_admin() {
    as_admin env PGOPTIONS='-c client_min_messages=warning' "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCKET_DIR" -p "$PG_PORT" \
        -U "$PG_ADMIN" -d postgres "$@"
}

# psql as the program's database user over TCP, as the programs connect.
psql_user() {
    PGPASSWORD=$DB_PASSWORD PGOPTIONS='-c client_min_messages=warning' \
        "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" -U "$DB_USER" "$@"
}

# A text as an SQL string literal (standard_conforming_strings is on).
sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

# The programs' role holds only what the programs need (README, "Settings"): it logs in, owns
# POS, creates and renames databases (restore, attach, detach, the tests' databases)
# and ends other sessions of POS (pg_signal_backend). A superuser of an earlier set-up is
# brought down to this. The password travels on standard input, never on a command line.
ROLE_LOCK_CLASS=1448103764
ensure_role() {
    {
        # One set-up at a time: two changing the role at once fail with "tuple concurrently updated".
        printf '%s\n' 'begin;' "select pg_advisory_xact_lock($ROLE_LOCK_CLASS, hashtext(:'user')) \\g /dev/null"
        printf '%s\n' "select format('create role %I', :'user') where not exists (select 1 from pg_roles where rolname = :'user') \\gexec"
        printf 'alter role :"user" with login nosuperuser createdb nocreaterole noreplication nobypassrls password %s;\n' \
            "$(sql_literal "$DB_PASSWORD")"
        printf '%s\n' 'grant pg_signal_backend to :"user";' 'commit;'
    } | psql_admin -v user="$DB_USER"
}

# The schema files, by the rule the build and the tests share (db/stamp.sh).
db_files() { bash db/stamp.sh files db; }

database_exists() {
    [[ $(psql_admin -tA -v db="$1" <<<"select 1 from pg_database where datname = :'db'") == 1 ]]
}

drop_db() { psql_admin -v db="$1" <<<'drop database if exists :"db" with (force);'; }

# An empty database of the programs' role, ready for db/ or an archive.
create_empty_database() {
    psql_admin -v db="$1" -v owner="$DB_USER" <<'EOF'
drop database if exists :"db" with (force);
create database :"db" owner :"owner" encoding 'UTF8' template template0;
EOF
}

# The stamp of db/ that every database made from it carries (table SchemaStamp) and the programs
# expect, by the same rule.
db_stamp() { bash db/stamp.sh stamp db; }

# The stamp database $1 carries; empty for a database older than the stamp.
database_stamp() {
    psql_user -d "$1" -tA <<'EOF'
select to_regclass('public.schemastamp') is not null as stamped \gset
\if :stamped
select string_agg(Stamp, ',') from SchemaStamp;
\endif
EOF
}

# Why $1 is not used, and what the shop can do ($2: one more way out, or nothing).
other_version_text() {
    printf '%s' "$1 was made by another version of VelmarPOS (from another db/): these programs neither use nor upgrade it." \
        " Keep using the programs that made it; or back the shop up and start a new database with ./velmar.sh resetdb, which deletes its data${2:+; $2}."
}

# Builds database $1 from db/ and stamps it; false (and nothing left) when a file fails.
build_from_db() {
    local files f args=()
    mapfile -t files < <(db_files)
    create_empty_database "$1"
    for f in "${files[@]}"; do args+=(-f "$f"); done
    if psql_user -d "$1" "${args[@]}" >/dev/null &&
        psql_user -d "$1" -v stamp="$(db_stamp)" <<<"insert into SchemaStamp(Stamp) values (:'stamp');"; then
        return 0
    fi
    drop_db "$1"
    return 1
}

# A restore or detach of the programs holds this advisory lock on the maintenance database for
# its whole run (class and key as in platform/DatabasePair.cpp); the server drops it with the
# session, also when the program is killed. Held by nobody, what such work left is put right in
# the one session that holds the lock meanwhile: a detach's scratch database is the shop's live
# data and takes its name again where that is the only reading, a restore's scratch copies are
# dropped, and a database left closed to sessions is opened. Without this, a detach cut short
# during its dump would have the older files beside the programs attached in its place.
WORK_LOCK_CLASS=1448103763

# Takes the work lock of $DB_NAME in a session of its own (a coprocess) that holds it across the
# steps that follow, until release_work_lock; false, with nothing held, while a restore or detach
# holds it.
take_work_lock() {
    local answer=
    coproc WORK_LOCK { psql_user -d postgres -tA 2>&1; }
    printf 'select pg_try_advisory_lock(%s, hashtext(%s))::int;\n' "$WORK_LOCK_CLASS" "$(sql_literal "$DB_NAME")" \
        >&"${WORK_LOCK[1]}"
    read -r -t 60 answer <&"${WORK_LOCK[0]}" || true
    [[ $answer == 1 ]] && return 0
    release_work_lock
    [[ $answer == 0 ]] || die "the work lock of $DB_NAME could not be taken: $answer"
    return 1
}

# Ends the session, and the lock with it (bash forgets a coprocess that has ended by itself).
release_work_lock() {
    local pid=${WORK_LOCK_PID:-}
    [[ -n ${WORK_LOCK[1]:-} ]] && exec {WORK_LOCK[1]}>&-
    [[ -z $pid ]] || wait "$pid" 2>/dev/null || true
    return 0
}

# The program folder's lock (flock on the folder itself, as FolderLock in platform/DatabasePair.cpp):
# a detach or attach of any database holds it shared for as long as its scratch files are there.
# Taken here exclusively and without waiting, for the moment of a write; false while one writes.
lock_program_folder() {
    exec {PROGRAM_DIR_LOCK}<"$PROGRAM_DIR"
    flock -n "$PROGRAM_DIR_LOCK" && return 0
    unlock_program_folder
    return 1
}

unlock_program_folder() { exec {PROGRAM_DIR_LOCK}<&-; }

# The scratch files of the program folder's pair (ScratchFile in platform/DatabasePair.cpp): only a
# detach or attach cut short leaves them, each a whole copy of the shop or an empty start of one.
leftover_pair_files() {
    [[ -d $PROGRAM_DIR ]] || return 0
    find "$PROGRAM_DIR" -maxdepth 1 -type f -regextype posix-extended \
        -regex '.*/velmarERP_(Data\.MDF|Log\.LDF)\.part-[0-9a-f]{16}' -print0
}

# A detach or attach of any database holds a shared lock (flock) on the program folder for as
# long as it writes there (FolderLock in platform/DatabasePair.cpp), so the files are removed only
# while nobody holds it. Listed first: files of work that starts meanwhile get new names.
remove_leftover_pair_files() {
    local leftovers=()
    mapfile -d '' -t leftovers < <(leftover_pair_files)
    (( ${#leftovers[@]} > 0 )) || return 0
    if lock_program_folder; then
        rm -f -- "${leftovers[@]}"
        unlock_program_folder
        log "removed the scratch files a detach cut short left in $PROGRAM_DIR: ${leftovers[*]##*/}"
    else
        log "a detach or attach into $PROGRAM_DIR is at work; the scratch files there are left as they are"
    fi
}

recover_database() {
    local out status=0 undecided
    out=$(psql_admin -tA -v db="$DB_NAME" -v lock="$WORK_LOCK_CLASS" 2>&1 <<'EOF'
select pg_try_advisory_lock(:lock, hashtext(:'db')) as free \gset
\if :free
select set_config('velmar.db', :'db', false) \g /dev/null
select format('drop database %I with (force)', datname) from pg_database
 where left(datname, length(left(:'db', 24))) = left(:'db', 24)
   and substr(datname, length(left(:'db', 24)) + 1) ~ '^_(restoring|replaced)_[0-9a-f]{16}$' \gexec
do $$
declare
    target text := current_setting('velmar.db');
    base text := left(target, 24);
    detached text[];
begin
    select coalesce(array_agg(datname::text order by datname), '{}') into detached from pg_database
     where left(datname, length(base)) = base and substr(datname, length(base) + 1) ~ '^_detaching_[0-9a-f]{16}$';
    if cardinality(detached) > 0 then
        if exists (select 1 from pg_database where datname = target) then
            raise exception 'velmar-undecided: a detach of % was cut short; its data may be in % while % exists too. Nothing was changed: check both, drop the one not wanted, rename the shop''s to % (ALTER DATABASE ... RENAME TO) and run this again',
                target, array_to_string(detached, ', '), target, target;
        elsif cardinality(detached) > 1 then
            raise exception 'velmar-undecided: a detach of % was cut short; its data is in one of %. Nothing was changed: check them, rename the shop''s to % (ALTER DATABASE ... RENAME TO) and run this again',
                target, array_to_string(detached, ', '), target;
        end if;
        -- A dump left running by the killed program still reads it.
        perform pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = detached[1];
        execute format('alter database %I rename to %I', detached[1], target);
        raise warning 'velmar-recovered: % brought back from %, where a detach cut short had left it', target, detached[1];
    end if;
    if exists (select 1 from pg_database where datname = target and not datallowconn) then
        execute format('alter database %I allow_connections true', target);
        raise warning 'velmar-recovered: % opened again; a restore or detach cut short had left it closed', target;
    end if;
end $$;
\else
\echo velmar-busy
\endif
EOF
    ) || status=$?
    if (( status != 0 )); then
        undecided=$(sed -n 's/.*velmar-undecided: //p' <<<"$out" | head -n 1)
        die "${undecided:-$out}"
    fi
    sed -n 's/.*velmar-recovered: //p' <<<"$out" | while IFS= read -r line; do log "$line"; done
    if grep -qx 'velmar-busy' <<<"$out"; then
        database_exists "$DB_NAME" || die "a restore or detach of $DB_NAME is at work; run this again when it has finished"
        log "a restore or detach of $DB_NAME is at work; its database is left as it is"
    else
        remove_leftover_pair_files
    fi
}

# The work lock for putting database $1 in place as POS (claim_database); a restore or detach at
# work stops the set-up, $1 dropped.
lock_for_claim() {
    take_work_lock && return 0
    drop_db "$1"
    die "a restore or detach of $DB_NAME is at work; nothing was made. Run this again when it has finished"
}

# Renames database $1 to POS while POS is still missing, its caller holding the work lock: a
# restore or detach that started meanwhile must not find an older database in its place. False
# (and $1 dropped) when POS is there by now.
claim_database() {
    local out
    out=$(psql_admin -tA -v db="$DB_NAME" -v tmp="$1" 2>&1 <<'EOF'
select exists (select 1 from pg_database where datname = :'db') as taken \gset
\if :taken
\echo velmar-taken
\else
alter database :"tmp" rename to :"db";
\echo velmar-renamed
\endif
EOF
    ) || { drop_db "$1"; die "$DB_NAME could not be put in place: $out"; }
    grep -qx 'velmar-renamed' <<<"$out" && return 0
    drop_db "$1"
    log "$DB_NAME was made meanwhile; it is left as it is"
    return 1
}

# A POS of another version is named; the programs are not started on it (Sercon still is, so
# that the shop can detach it).
POS_OTHER_VERSION=
check_database_version() {
    local stamp
    database_exists "$DB_NAME" || return 0
    if ! stamp=$(database_stamp "$DB_NAME"); then
        log "the version of $DB_NAME could not be read; the programs will tell"
        return 0
    fi
    [[ $stamp == "$(db_stamp)" ]] && return 0
    POS_OTHER_VERSION=1
    log "$(other_version_text "database $DB_NAME")"
}

# A missing POS beside the program folder's database files is a detached shop: the files are
# attached. Only with no files there is POS created from db/. Either way it is built under a
# temporary name and renamed at the end, so a failure never leaves a half-made POS that a
# later run would take as finished.
ensure_database() {
    recover_database
    database_exists "$DB_NAME" && return
    if [[ -e $PAIR_DATA || -e $PAIR_LOG ]]; then
        attach_program_pair
        return
    fi
    create_from_db
}

create_from_db() {
    if [[ -z $(db_files) ]]; then
        log "db/ holds no .sql files yet; database $DB_NAME not created"
        return
    fi
    local tmp=${DB_NAME}_building
    log "creating database $DB_NAME from $(db_files | wc -l) file(s) in db/"
    build_from_db "$tmp" || die "db/ failed to apply; database $DB_NAME not created"
    lock_for_claim "$tmp"
    claim_database "$tmp" || true
    release_work_lock
}

drop_database() { drop_db "$DB_NAME"; }

check_localhost() {
    getent ahostsv4 localhost 2>/dev/null | grep -q '^127\.0\.0\.1' ||
        log "warning: localhost does not resolve to 127.0.0.1; the programs connect to localhost"
}

server_up() {
    choose_data_dir
    init_cluster
    start_server
    wait_ready
    check_localhost
    ensure_role
}

# ---------------------------------------------------------------- settings

# Where QSettings(IniFormat, UserScope, "VelmarPOS", "POS") looks.
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
SETTINGS_FILE=${XDG_CONFIG_HOME:-$HOME/.config}/VelmarPOS/POS.ini

# A value as QSettings writes it in an INI file.
ini_escape() {
    local v=$1
    v=${v//\\/\\\\}
    v=${v//\"/\\\"}
    [[ $v == @* ]] && v="@$v"
    if [[ $v == *[\;,=]* || $v == [[:space:]]* || $v == *[[:space:]] ]]; then v="\"$v\""; fi
    printf '%s' "$v"
}

# Sets one key of one group, keeping the rest of the file as it is.
ini_set() {
    local file=$1 group=$2 key=$3 value
    value=$(ini_escape "$4")
    mkdir -p "$(dirname "$file")"
    # It may hold the password: its owner's alone, also while it is rewritten.
    (umask 077 && touch "$file" "$file.tmp")
    chmod 600 "$file" "$file.tmp"
    # Passed through ENVIRON: awk -v would undo the backslashes.
    INI_GROUP="[$group]" INI_KEY=$key INI_LINE="$key=$value" awk '
        function put() { if (!done) { print ENVIRON["INI_LINE"]; done = 1 } }
        function flush_blanks() { for (; blanks > 0; blanks--) print "" }
        { sub(/\r$/, "") }
        /^[ \t]*\[.*\][ \t]*$/ {
            if (in_group) put()
            flush_blanks()
            h = $0; gsub(/^[ \t]+|[ \t]+$/, "", h)
            in_group = (h == ENVIRON["INI_GROUP"])
            print; next
        }
        /^[ \t]*$/ { blanks++; next }
        {
            flush_blanks()
            k = $0; sub(/[ \t]*=.*/, "", k); gsub(/^[ \t]+/, "", k)
            if (in_group && index($0, "=") && k == ENVIRON["INI_KEY"]) { put(); next }
            print
        }
        END {
            if (in_group) put()
            if (!done) { if (NR > 0) print ""; print ENVIRON["INI_GROUP"]; put() }
            flush_blanks()
        }
    ' "$file" > "$file.tmp"
    mv "$file.tmp" "$file"
}

# The computer's own name: the programs reach it on this computer, and the backup action
# recognises a local server by it.
write_settings() {
    ini_set "$SETTINGS_FILE" POS ServerName "$(cat /proc/sys/kernel/hostname)\\$PG_PORT"
    # Only overrides are written; the programs know their own defaults.
    [[ $DB_USER != "$DEFAULT_DB_USER" ]] && ini_set "$SETTINGS_FILE" POS UserName "$DB_USER"
    [[ $DB_PASSWORD != "$DEFAULT_DB_PASSWORD" ]] && ini_set "$SETTINGS_FILE" POS Password "$DB_PASSWORD"
    log "settings: $SETTINGS_FILE"
}

# ---------------------------------------------------------------- the program folder's database files

# The shop's database files beside the programs: a pair (pg_dump archive and its manifest, as
# platform/DatabasePair.h describes). Made only when missing, from a freshly built, empty
# database (its manifest says "empty=1"); after a detach they hold the shop's data, which
# nothing here overwrites (delete them to have them made afresh from db/).
PROGRAM_DIR=${VELMAR_PROGRAM_DIR:-$ROOT/build}
PAIR_DATA=$PROGRAM_DIR/velmarERP_Data.MDF
PAIR_LOG=$PROGRAM_DIR/velmarERP_Log.LDF
PAIR_TAG='VelmarPOS database pair 1'

manifest_field() { sed -n "s/^$1=//p" "$PAIR_LOG" | head -n 1; }

# As the programs verify a pair: both files, a manifest that vouches for the archive, and an
# archive pg_restore can read.
pair_valid() {
    [[ -f $PAIR_DATA && -f $PAIR_LOG && $(head -n 1 "$PAIR_LOG") == "$PAIR_TAG" ]] || return 1
    [[ $(manifest_field size) == "$(stat -c %s "$PAIR_DATA")" ]] || return 1
    [[ $(manifest_field sha256) == "$(sha256sum "$PAIR_DATA" | cut -d' ' -f1)" ]] || return 1
    "$PG_BIN/pg_restore" --list "$PAIR_DATA" >/dev/null 2>&1
}

# Which writing of the pair is there: device, inode, size and times of both files. A detach
# writes new files and renames them into place.
pair_identity() { stat -L -c '%d %i %s %y %z' -- "$PAIR_DATA" "$PAIR_LOG" 2>/dev/null || true; }

# The manifest names the database made from the pair, so that a detach of that same database
# may write over the pair without asking. Written under the program folder's lock, its caller
# holding the work lock; only a hint, so a manifest that cannot be written is told and the
# set-up goes on: the database is made by then.
record_attached() {
    local oid
    if oid=$(psql_admin -tA -v db="$DB_NAME" <<<"select oid from pg_database where datname = :'db'") && [[ -n $oid ]] &&
        (umask 077 && { grep -v '^attached=' "$PAIR_LOG"; printf 'attached=%s\n' "$oid"; } > "$PAIR_LOG.part") &&
        mv "$PAIR_LOG.part" "$PAIR_LOG"; then
        return 0
    fi
    rm -f -- "$PAIR_LOG.part"
    log "database $DB_NAME was attached from the files in $PROGRAM_DIR, but their manifest could not be written to name it; a detach of it will ask before it writes over the files"
}

# Puts the copy $1 of the pair in place as POS under the work lock, only while the pair is still
# the one restored ($2, pair_identity before it was read): after a detach that wrote a newer pair
# meanwhile, the copy holds older data, and naming it in the newer manifest would let the next
# detach write over that pair without asking. The folder's lock keeps the pair as it is from the
# check to the manifest; while a detach or attach of another database writes into the folder,
# the manifest is left without the name.
claim_attached() {
    local folder_locked=
    lock_for_claim "$1"
    lock_program_folder && folder_locked=1
    if [[ $(pair_identity) != "$2" ]]; then
        drop_db "$1"
        die "the database files in $PROGRAM_DIR were written anew while they were being attached (a detach meanwhile); the copy of the older files was dropped and database $DB_NAME not created. Run this again to attach the files as they are now"
    fi
    if claim_database "$1"; then
        if [[ -n $folder_locked ]]; then
            record_attached
        else
            log "a detach or attach into $PROGRAM_DIR is at work; the manifest there is left without the name of $DB_NAME (a detach of it will ask before it writes over the files)"
        fi
    fi
    [[ -z $folder_locked ]] || unlock_program_folder
    release_work_lock
}

attach_program_pair() {
    local tmp=${DB_NAME}_attaching stamp restored
    # Taken before the files are checked and read: unchanged at the claim, they are what was restored.
    restored=$(pair_identity)
    pair_valid || die "the database files in $PROGRAM_DIR are incomplete or damaged; database $DB_NAME not created (move them away to start afresh from db/)"
    log "attaching the database files in $PROGRAM_DIR as $DB_NAME"
    create_empty_database "$tmp"
    if ! PGPASSWORD=$DB_PASSWORD PGDATABASE=$tmp "$PG_BIN/pg_restore" -h 127.0.0.1 -p "$PG_PORT" -U "$DB_USER" \
            --no-password --no-owner --exit-on-error --single-transaction --dbname="$tmp" "$PAIR_DATA"; then
        drop_db "$tmp"
        die "the database files in $PROGRAM_DIR failed to attach; database $DB_NAME not created"
    fi
    stamp=$(database_stamp "$tmp") || { drop_db "$tmp"; die "the database attached from $PROGRAM_DIR could not be read; database $DB_NAME not created"; }
    if [[ $stamp != "$(db_stamp)" ]]; then
        drop_db "$tmp"
        die "database $DB_NAME not created: $(other_version_text "the database in the files in $PROGRAM_DIR" "or move the files away to have $DB_NAME made afresh from db/")"
    fi
    claim_attached "$tmp" "$restored"
}

make_program_pair() {
    [[ -e $PAIR_DATA || -e $PAIR_LOG ]] && return
    [[ -z $(db_files) ]] && return
    local tmp=${DB_NAME}_pair_building version
    log "making the program folder's database files in $PROGRAM_DIR"
    mkdir -p "$PROGRAM_DIR"
    build_from_db "$tmp" || die "db/ failed to apply; no database files made"
    # The pair holds a whole database, the users' password hashes too: its owner's alone.
    (umask 077 && PGPASSWORD=$DB_PASSWORD PGDATABASE=$tmp "$PG_BIN/pg_dump" -h 127.0.0.1 -p "$PG_PORT" -U "$DB_USER" \
        --format=custom --no-password --file="$PAIR_DATA.part") || die "pg_dump failed; no database files made"
    version=$(psql_user -d "$tmp" -tA -c 'show server_version')
    (umask 077 && printf '%s\nsize=%s\nsha256=%s\nserver=%s\ndatabase=%s\ntime=%s\nempty=1\n' "$PAIR_TAG" \
        "$(stat -c %s "$PAIR_DATA.part")" "$(sha256sum "$PAIR_DATA.part" | cut -d' ' -f1)" \
        "$version" "$DB_NAME" "$(date +%Y-%m-%dT%H:%M:%S)" > "$PAIR_LOG.part")
    drop_db "$tmp"
    place_program_pair
    rm -f -- "$PAIR_DATA.part" "$PAIR_LOG.part"
}

# The starter pair goes in place only while the folder still has none, decided under the locks a
# detach holds while it writes its pair there (the work lock of $DB_NAME, the folder's lock): a
# pair written meanwhile holds a shop's data and is kept.
place_program_pair() {
    if ! take_work_lock; then
        log "a restore or detach of $DB_NAME is at work; the database files in $PROGRAM_DIR are not made now"
        return 0
    fi
    if ! lock_program_folder; then
        release_work_lock
        log "a detach or attach into $PROGRAM_DIR is at work; the database files there are not made now"
        return 0
    fi
    if [[ -e $PAIR_DATA || -e $PAIR_LOG ]]; then
        log "database files were written into $PROGRAM_DIR meanwhile; they are kept"
    else
        mv "$PAIR_DATA.part" "$PAIR_DATA"
        mv "$PAIR_LOG.part" "$PAIR_LOG"
    fi
    unlock_program_folder
    release_work_lock
}

# ---------------------------------------------------------------- commands

setup_db() {
    server_up
    ensure_database
    check_database_version
    write_settings
}

# The database step of the programs' start and of `db`: the set-up, then the program folder's
# database files when they are missing.
database_step() {
    setup_db
    make_program_pair
}

# Starts one of the programs after the set-up: Store or StoreCashier.
start_program() {
    local program=$1
    shift
    install_and_build
    database_step
    if [[ -n $POS_OTHER_VERSION && $program != Sercon ]]; then
        die "$program is not started on $DB_NAME of another version"
    fi
    if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
        log "no display (DISPLAY and WAYLAND_DISPLAY unset); using QT_QPA_PLATFORM=offscreen"
        export QT_QPA_PLATFORM=offscreen
    fi
    exec "$ROOT/build/$program" "$@"
}

cmd_start() { start_program Store "$@"; }
cmd_cashier() { start_program StoreCashier "$@"; }

# The tests and benchmarks reach the project's server as the programs' user, offscreen.
test_server_env() {
    export POS_TEST_SERVER="localhost\\$PG_PORT"
    export POS_TEST_USER=$DB_USER
    export POS_TEST_PASSWORD=$DB_PASSWORD
    export QT_QPA_PLATFORM=offscreen
}

cmd_test() {
    install_packages
    setup_db
    build_tests
    install_styles "$TEST_BUILD"
    sanitizer_env
    test_server_env
    # A build that registers no tests must not pass.
    exec ctest --test-dir "$TEST_BUILD" --output-on-failure --no-tests=error -j"$JOBS" --timeout 600
}

# The benchmark programs reach the server as the tests do; each makes its own scratch data.
cmd_bench() {
    install_packages
    setup_db
    local programs
    mapfile -t programs < <(bench_programs)
    (( ${#programs[@]} > 0 )) && build "${programs[@]}"
    test_server_env
    local bench found=0
    for bench in "$ROOT"/build/bench/*Bench; do
        [[ -x $bench ]] || continue
        found=1
        log "benchmark: $(basename "$bench")"
        "$bench"
    done
    [[ $found == 1 ]] || log "no benchmark programs are built"
}

cmd_sercon() { start_program Sercon "$@"; }

cmd_resetdb() {
    install_packages
    server_up
    drop_database
    create_from_db
    write_settings
}

usage() {
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

case ${1:-} in
    start)   shift; cmd_start "$@" ;;
    cashier) shift; cmd_cashier "$@" ;;
    test)    cmd_test ;;
    bench)   cmd_bench ;;
    db)      install_packages; database_step; [[ -z $POS_OTHER_VERSION ]] ;;
    build)   install_packages; build_programs; install_styles build ;;
    stop)    stop_server ;;
    resetdb) cmd_resetdb ;;
    sercon)  shift; cmd_sercon "$@" ;;
    styles)  install_styles "$(realpath -m -- "${2:-build}")" ;;
    *)       usage ;;
esac
