#!/usr/bin/env bash
# Eight stations on one database table against pgbench on the same server, and the same eight
# stations on one workbook in a local folder, in one run. Not a test: it prints ratios.
#   bench/stations.sh [SECONDS]   (after a host build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
stations=8
work=$root/build/bench-stations
cluster=$work/pg
rm -rf "$work"
mkdir -p "$work/db" "$work/book"
"$root/scripts/pg-cluster.sh" start "$cluster" >/dev/null
trap '"$root/scripts/pg-cluster.sh" remove "$cluster"' EXIT
. "$cluster/env"
export PGPASSWORD=$BRASKLET_PG_PASSWORD
psql_() { psql -q -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -d brasklet -v ON_ERROR_STOP=1 "$@"; }

# The table as a line would keep it: the serial indexed, the free rows indexed in key order.
psql_ <<SQL
CREATE TABLE sheet1 (id serial PRIMARY KEY, "序列号" text NOT NULL, "标志" integer, "烧录时间" timestamp, "工位" text);
INSERT INTO sheet1 ("序列号", "标志") SELECT 'BK' || lpad(i::text, 8, '0'), 0 FROM generate_series(1, 200000) i;
CREATE INDEX ON sheet1 ("序列号");
CREATE INDEX ON sheet1 (id) WHERE "标志" <> 1;
VACUUM ANALYZE sheet1;
SQL

echo "== $stations stations on one table, ${seconds}s"
db=$("$root/build/host/bench/stations" "$cluster/line.dsn" $stations "$seconds" "$work/db")
echo "$db"

echo "== pgbench: a single-row update transaction, $stations clients, ${seconds}s"
pgbench -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -i -s 4 -q brasklet >/dev/null 2>&1
cat >"$work/update.sql" <<'SQL'
\set aid random(1, 400000)
BEGIN;
UPDATE pgbench_accounts SET abalance = abalance + 1 WHERE aid = :aid;
END;
SQL
pg=$(pgbench -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -n -c $stations -j $stations -T "$seconds" \
  -f "$work/update.sql" brasklet 2>/dev/null)
pg_tps=$(echo "$pg" | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | tail -1)
echo "tps $pg_tps"

echo "== $stations stations on one workbook in a local folder, ${seconds}s"
/usr/bin/python3 - "$work/book/line.xls" <<'PY'
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sh = book.add_sheet("sheet1")
sh.write(0, 0, "序列号"); sh.write(0, 1, "标志")
for i in range(1, 5001):
    sh.write(i, 0, "BK%08d" % i); sh.write(i, 1, 0)
book.save(sys.argv[1])
PY
book=$("$root/build/host/bench/stations" "$work/book/line.xls" $stations "$seconds" "$work/book")
echo "$book"

field() { echo "$1" | sed -n "s/.*$2 \([0-9.]*\).*/\1/p"; }
db_rate=$(field "$db" per_second) book_rate=$(field "$book" per_second)
echo "== ratios"
python3 - "$db_rate" "$pg_tps" "$book_rate" "$(field "$db" duplicates)" "$(field "$book" duplicates)" <<'PY'
import sys
db, pg, book, dup_db, dup_book = map(float, sys.argv[1:])
print("table stations / pgbench update: %.2f  (goal >= 0.5)  %.0f vs %.0f per second" % (db / pg, db, pg))
print("table stations / workbook stations: %.1f  (%.0f vs %.1f per second)" % (db / book, db, book))
print("serials written twice: table %d, workbook %d  (goal 0)" % (dup_db, dup_book))
PY
