#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on 127.0.0.1, for the tests and for trying the database by hand.
#   pg-cluster.sh start DIR   initdb into DIR (made afresh), start on a free port, create the
#                             role and database "brasklet"; prints the settings as shell exports
#                             and keeps them in DIR/env, and a data source file for its table
#                             sheet1 in DIR/line.dsn
#   pg-cluster.sh stop DIR    stop it (the folder stays until removed)
#   pg-cluster.sh crash DIR   stop it at once, as a crash would: no shutdown checkpoint, the
#                             next start recovers from the log
#   pg-cluster.sh resume DIR  start a stopped one again, as it was
# PostgreSQL refuses to run as root, so as root its programs run as the postgres user.
set -euo pipefail
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)}
action=${1:?start or stop}
dir=$(realpath -m "${2:?folder}")
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case $action in
start)
  [ ! -f "$dir/data/postmaster.pid" ] || as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" != 0 ] || chown postgres: "$dir"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  as_owner sh -c "umask 077; echo '$password' > '$dir/pw'"
  # Password checks over TCP, as stations meet the server; the socket in the folder stays trusted
  # for this script's own set-up.
  as_owner "$bin/initdb" -D "$dir/data" -U brasklet --pwfile="$dir/pw" -E UTF8 --locale=C.UTF-8 \
    --auth-host=scram-sha-256 --auth-local=trust >"$dir/initdb.log" 2>&1
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c max_connections=100 -c fsync=off" start >/dev/null
  as_owner "$bin/createdb" -h "$dir" -p "$port" -U brasklet brasklet
  rm -f "$dir/pw"
  cat >"$dir/env" <<ENV
export BRASKLET_PG_HOST=127.0.0.1
export BRASKLET_PG_PORT=$port
export BRASKLET_PG_DATABASE=brasklet
export BRASKLET_PG_USER=brasklet
export BRASKLET_PG_PASSWORD=$password
export BRASKLET_PG_SOCKET=$dir
export BRASKLET_PG_DIR=$dir
ENV
  # The driver as the system registers it, without its own logs: Debian's entry turns on CommLog,
  # and every process would leave a log in the temporary folder.
  sed -e 's/^\(CommLog\|Debug\)=.*/\1=0/' /etc/odbcinst.ini >"$dir/odbcinst.ini"
  echo "export ODBCSYSINI=$dir" >>"$dir/env"
  chmod 644 "$dir/env"
  cat >"$dir/line.dsn" <<DSN
[ODBC]
DRIVER=PostgreSQL Unicode
SERVER=127.0.0.1
PORT=$port
DATABASE=brasklet
UID=brasklet
PWD=$password
DSN
  cat "$dir/env"
  ;;
resume)
  . "$dir/env"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $BRASKLET_PG_PORT -c listen_addresses=127.0.0.1 -k $dir -c max_connections=100 -c fsync=off" start >/dev/null
  ;;
stop)
  [ ! -f "$dir/data/postmaster.pid" ] || as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
crash)
  [ ! -f "$dir/data/postmaster.pid" ] || as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  ;;
*)
  echo "usage: $0 start|stop|crash|resume DIR" >&2
  exit 2
  ;;
esac
