-- A first query on the demo order book: press F5 to run it.
SELECT * FROM order_totals ORDER BY total DESC;
