#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server with a sample serial table and prints the .dsn to pick in
# the console's file dialog. Remove it with: scripts/pg-cluster.sh remove build/pg-try
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$root/build/pg-try
"$root/scripts/pg-cluster.sh" start "$folder" >/dev/null
. "$folder/env"
PGPASSWORD=$BRASKLET_PG_PASSWORD psql -q -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -d brasklet \
  -v ON_ERROR_STOP=1 <<'SQL'
CREATE TABLE sheet1 (id serial PRIMARY KEY, "序列号" text NOT NULL, "标志" integer, "烧录时间" timestamp, "工位" text);
INSERT INTO sheet1 ("序列号", "标志") SELECT 'SN' || lpad(i::text, 4, '0'), CASE WHEN i <= 3 THEN 1 ELSE 0 END
  FROM generate_series(1, 20) i;
CREATE INDEX ON sheet1 ("序列号");
CREATE INDEX ON sheet1 (id) WHERE "标志" <> 1;
SQL
echo "Pick this file in the console's file dialog:"
echo "  Z:${folder//\//\\}\\line.dsn"
echo 'Look at the table:  . build/pg-try/env; PGPASSWORD=$BRASKLET_PG_PASSWORD psql -h 127.0.0.1 -p $BRASKLET_PG_PORT -U brasklet brasklet'
echo "Remove the server:  scripts/pg-cluster.sh remove build/pg-try"
