#!/bin/sh
# Stops what start-server.sh started in DIR.
dir=$1
here=$(dirname "$0")
python3 "$here/refclient.py" stop "$dir"
python3 "$here/../fixtures/pserver/pserver.py" stop "$dir"
