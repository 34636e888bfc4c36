# The identity service's emulator (npm firebase-tools, pinned here) for the tests and the local
# trial. Sourced by ./dev, which sets `root` and `build_dir`; the tests source it too.
emulator_dir=$root/tools/emulator
emulator_project=demo-brevanto

ensure_emulator() {
    if [ ! -d "$emulator_dir/node_modules/firebase-tools" ]; then
        echo "Installing the identity emulator (npm ci)"
        # Without the optional packages: one of them is a regular-expression engine of the hosting
        # server (which the emulator's sign-in does not use) that compiles itself from source when
        # no ready-made build can be fetched, minutes of every clean clone's test run. Packages
        # already in npm's cache are taken from it without asking the registry again.
        (cd "$emulator_dir" && npm ci --omit=optional --prefer-offline --no-audit --no-fund --loglevel=error)
    fi
}

# Ports handed to an emulator are held by a lock file for as long as the run lives: the emulator
# takes seconds to start listening, and a run that began meanwhile would otherwise take the same
# free port, see the other's emulator answer on it and use that one.
port_locks=/tmp/brevanto-emulator-ports-$UID
held_ports=()

# Sets `reserved_port` to the first port from $1 on that no one listens on and no other run holds.
reserve_port() {
    local port=$1 fd
    mkdir -p "$port_locks"
    while :; do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            exec {fd}>>"$port_locks/$port"
            if flock -n "$fd"; then
                held_ports+=("$fd")
                reserved_port=$port
                return
            fi
            exec {fd}>&-
        fi
        port=$((port + 1))
    done
}

release_ports() {
    local fd
    for fd in ${held_ports[@]+"${held_ports[@]}"}; do exec {fd}>&-; done
    held_ports=()
}

# Runs the command given until it succeeds, while the emulator started last lives, for at most
# 90 s; else shows the emulator's log and ends the run.
wait_for_emulator() {
    local waited=0
    until "$@" 2>/dev/null; do
        sleep 0.2
        waited=$((waited + 1))
        if [ $waited -ge 450 ] || ! kill -0 "$emulator_pid" 2>/dev/null; then
            echo "The identity emulator did not start:" >&2
            cat "$emulator_run_dir/emulator.log" >&2
            exit 1
        fi
    done
}

# Starts the emulator's command line on a free port with the UI off (it runs offline then), writes
# the configuration resource for its project, and points the application at both. With a folder as
# argument the accounts are read from it at start and written back to it at the end.
start_emulator() {
    ensure_emulator
    local port resources data_dir=${1:-} keep=()
    if [ -n "$data_dir" ]; then
        mkdir -p "$data_dir"
        keep=(--export-on-exit "$data_dir")
        if [ -f "$data_dir/firebase-export-metadata.json" ]; then keep+=(--import "$data_dir"); fi
    fi
    # Every port of its own, the hub's and the logging one's too: two runs on one machine that
    # shared a hub would share one emulator and delete each other's accounts. A random start spares
    # runs that begin together a walk over each other's held ports.
    reserve_port $((9100 + RANDOM % 800))
    port=$reserved_port
    local hub_port logging_port
    reserve_port $((port + 1))
    hub_port=$reserved_port
    reserve_port $((hub_port + 1))
    logging_port=$reserved_port
    # A folder of this run for the emulator's configuration, log and temporary files. The emulator
    # finds the hub it exports from at exit through a file named after the project in its temporary
    # folder: in a shared one, a run that ended while another of the same project ran exported the
    # other's accounts over its own.
    emulator_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brevanto-emulator.XXXXXX")
    mkdir -p "$emulator_run_dir/tmp"
    resources=$build_dir/test-resources
    mkdir -p "$resources"
    sed -e "s/\"port\":9099/\"port\":$port/" \
        -e "s/\"ui\":/\"hub\":{\"host\":\"127.0.0.1\",\"port\":$hub_port},\"logging\":{\"host\":\"127.0.0.1\",\"port\":$logging_port},\"ui\":/" \
        "$emulator_dir/firebase.json" > "$emulator_run_dir/firebase.json"
    cat > "$resources/GoogleService-Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>API_KEY</key>
	<string>demo-api-key</string>
	<key>PROJECT_ID</key>
	<string>$emulator_project</string>
	<key>BUNDLE_ID</key>
	<string>Falkreth.brevanto</string>
	<key>GOOGLE_APP_ID</key>
	<string>1:000000000000:ios:0000000000000000</string>
</dict>
</plist>
PLIST
    # CI=1 keeps the CLI from calling home (update check, message of the day). setsid gives the
    # emulator and its node children a process group of their own, ended as one at the end. It
    # runs in the run's folder: the CLI writes its debug log into its working folder, which must not
    # be the checkout (the application's file dialogs open there).
    (cd "$emulator_run_dir" && TMPDIR=$emulator_run_dir/tmp CI=1 NO_UPDATE_NOTIFIER=1 \
        exec setsid "$emulator_dir/node_modules/.bin/firebase" emulators:start --only auth \
        --project "$emulator_project" --config "$emulator_run_dir/firebase.json" ${keep[@]+"${keep[@]}"}) \
        > "$emulator_run_dir/emulator.log" 2>&1 < /dev/null &
    emulator_pid=$!
    trap stop_emulator EXIT
    # Ready when this emulator says so and its port answers; a port that answered alone might be
    # another's, and this one might have ended on finding it taken.
    command_line_ready() {
        grep -q "All emulators ready" "$emulator_run_dir/emulator.log" 2>/dev/null &&
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
    }
    wait_for_emulator command_line_ready
    export FIREBASE_AUTH_EMULATOR_HOST=127.0.0.1:$port
    export BREVANTO_RESOURCES_DIR=$resources
}

# The test run's emulator (test-emulator.js): the emulator's own server, with accounts of their own
# for every project a request names, on a port the system picks. Every test process writes its own
# configuration resource, naming a project of its own (tests/support/TestProcess.cpp), so no test
# sees or wipes another's accounts.
start_test_emulator() {
    ensure_emulator
    emulator_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brevanto-emulator.XXXXXX")
    # It runs in the run's folder, as the command-line emulator does, and ends with this shell
    # even when this shell cannot stop it.
    (cd "$emulator_run_dir" && exec node "$emulator_dir/test-emulator.js") > "$emulator_run_dir/emulator.log" 2>&1 < /dev/null &
    emulator_pid=$!
    trap stop_emulator EXIT
    wait_for_emulator grep -q "^listening on " "$emulator_run_dir/emulator.log"
    export FIREBASE_AUTH_EMULATOR_HOST=$(sed -n 's/^listening on //p' "$emulator_run_dir/emulator.log" | head -1)
}

# The local trial's emulator, keeping its accounts in the folder given, in a project of its own
# apart from the test runs' projects.
start_trial_emulator() {
    emulator_project=demo-brevanto-trial
    start_emulator "$1"
}

stop_emulator() {
    if [ -n "${emulator_pid:-}" ]; then
        # A clean shutdown first, in which the emulator writes its accounts out when asked to.
        kill -INT "$emulator_pid" 2>/dev/null || true
        local waited=0
        while kill -0 "$emulator_pid" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
        kill -TERM -- "-$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
        emulator_pid=
    fi
    release_ports
    if [ -n "${emulator_run_dir:-}" ]; then
        rm -rf "$emulator_run_dir"
        emulator_run_dir=
    fi
}
