-- Rights and captions of the main window's functions.

-- ---------------------------------------------------------------- rights

-- A user's rights: each link row with the action of its function. A null Department_ID
-- grants the action in every warehouse, otherwise only in that warehouse.
create or replace view uv_UserFunction as
select uf.UserFunction_ID, uf.User_ID, uf.Department_ID, uf.Function_ID, f.Action_Name
  from UserFunction uf
  join FunctionTree f on f.Function_ID = uf.Function_ID;

-- ---------------------------------------------------------------- functions

-- One group row per menu and one row per action under it; the main window takes the
-- captions and hints of its actions from here, the rights editor shows the tree.
insert into FunctionTree (Function_ID, Parent_ID, Number, Function_Name, Hint, Action_Name)
values
    ('{F0000000-0000-0000-0000-000000000001}', '-1', 100, '系统管理', '用户、权限、数据与系统参数', null),
    ('{F0000000-0000-0000-0000-000000000002}', '-1', 200, '基础资料', '公司、仓库、商品类别、单位与商品', null),
    ('{F0000000-0000-0000-0000-000000000003}', '-1', 300, '采购管理', '供应商、采购订单、收货与付款', null),
    ('{F0000000-0000-0000-0000-000000000004}', '-1', 400, '销售管理', '客户、会员、营业员、批发订单、出货与收款', null),
    ('{F0000000-0000-0000-0000-000000000005}', '-1', 500, '入库管理', '入库类别与商品入库', null),
    ('{F0000000-0000-0000-0000-000000000006}', '-1', 600, '出库管理', '出库类别与商品出库', null),
    ('{F0000000-0000-0000-0000-000000000007}', '-1', 700, '库存管理', '库存、盘点、调价与调拨', null),
    ('{F0000000-0000-0000-0000-000000000008}', '-1', 800, '现金管理', '现金收支', null);

insert into FunctionTree (Parent_ID, Number, Function_Name, Hint, Action_Name)
select '{F0000000-0000-0000-0000-00000000000' || f.grp || '}', f.num, f.caption, f.hint, f.action
  from (values
    (1, 101, '用户管理',         '增加、修改和删除登录用户',           'atUserList'),
    (1, 102, '用户权限设置',     '设置用户在各仓库可用的功能',         'atUserRight'),
    (1, 103, '清空数据',         '清空业务数据',                       'atClearData'),
    (1, 104, '备份与恢复',       '备份或恢复数据库',                   'atBackup'),
    (1, 105, '系统参数...',      '设置系统参数',                       'atOption'),
    (2, 201, '公司信息',         '本公司的名称、地址与联系方式',       'atCompany'),
    (2, 202, '仓库定义',         '增加、修改和作废仓库',               'atDepartment'),
    (2, 203, '商品类别定义',     '商品类别树',                         'atTypeTree'),
    (2, 204, '单位定义',         '计量单位与单位类别',                 'atUnit'),
    (2, 205, '商品资料',         '商品、价格与条码',                   'atMaterial'),
    (3, 301, '供应商资料',       '供应商与期初应付',                   'atProvider'),
    (3, 302, '采购订单',         '填写采购订单',                       'atPurchaseOrder'),
    (3, 303, '采购订单查询',     '查询采购订单',                       'atPurchaseOrderSearch'),
    (3, 304, '采购收货',         '填写采购收货单',                     'atPurchaseIn'),
    (3, 305, '采购收货挂单查询', '查询未过账的采购收货单',             'atPurchaseInHangSearch'),
    (3, 306, '采购收货单查询',   '查询已过账的采购收货单',             'atPurchaseInSearch'),
    (3, 307, '采购付款',         '向供应商付款',                       'atPayOut'),
    (3, 308, '采购付款查询',     '查询采购付款单',                     'atPayOutSearch'),
    (3, 309, '采购供应商统计',   '按供应商统计采购',                   'atTotalByProvider'),
    (3, 310, '采购原料统计',     '按原料统计采购',                     'atTotalByMaterial'),
    (3, 311, '采购原料汇总',     '按原料汇总采购',                     'atTotalByMaterialAll'),
    (4, 401, '客户资料',         '客户与期初应收',                     'atCustomer'),
    (4, 402, '会员资料',         '会员与会员卡',                       'atMember'),
    (4, 403, '营业员资料',       '营业员名单',                         'atOperator'),
    (4, 404, '批发订单',         '填写批发订单',                       'atSaleOrder'),
    (4, 405, '销售订单查询',     '查询批发订单',                       'atSaleOrderSearch'),
    (4, 406, '批发出货',         '填写批发出货单',                     'atSaleOut'),
    (4, 407, '销售发货挂单查询', '查询未过账的出货单',                 'atSaleOutHangSearch'),
    (4, 408, '销售发货单查询',   '查询已过账的出货单',                 'atSaleOutSearch'),
    (4, 409, '销售收款',         '向客户收款',                         'atPayIn'),
    (4, 410, '销售收款查询',     '查询销售收款单',                     'atPayInSearch'),
    (4, 411, '销售客户统计',     '按客户统计销售',                     'atTotalByCustomer'),
    (4, 412, '销售产品统计',     '按产品统计销售',                     'atTotalByProduct'),
    (4, 413, '收银员业绩查询',   '按收银员统计前台销售',               'atSellerTotal'),
    (4, 414, '销售产品汇总',     '按产品汇总销售',                     'atTotalByProductAll'),
    (4, 415, 'Velmar超市前台收银', '前台收银',                         'atSalePos'),
    (5, 501, '入库类别定义',     '入库单的类别',                       'atInType'),
    (5, 502, '商品入库',         '填写商品入库单',                     'atStoreIn'),
    (5, 503, '商品入库挂单查询', '查询未过账的入库单',                 'atStoreInHangSearch'),
    (5, 504, '商品入库单查询',   '查询已过账的入库单',                 'atStoreInSearch'),
    (5, 505, '商品入库统计',     '统计商品入库',                       'atStoreInTotal'),
    (6, 601, '出库类别定义',     '出库单的类别',                       'atOutType'),
    (6, 602, '商品出库',         '填写商品出库单',                     'atStoreOut'),
    (6, 603, '商品出库挂单查询', '查询未过账的出库单',                 'atStoreOutHangSearch'),
    (6, 604, '商品出库单查询',   '查询已过账的出库单',                 'atStoreOutSearch'),
    (6, 605, '商品出库统计',     '统计商品出库',                       'atStoreOutTotal'),
    (7, 701, '库存查询',         '当前库存与报警数量',                 'atStoreSearch'),
    (7, 702, '商品盘点',         '部分商品盘点',                       'atStoreCheck'),
    (7, 703, '商品全面盘点',     '全部商品盘点',                       'atStoreFullCheck'),
    (7, 704, '盘点查询',         '查询盘点单',                         'atStoreCheckSearch'),
    (7, 705, '存货调价',         '调整库存商品的成本价',               'atChangePrice'),
    (7, 706, '存货调价查询',     '查询调价记录',                       'atChangePriceSearch'),
    (7, 707, '库存调拨',         '仓库之间调拨商品',                   'atTransfer'),
    (7, 708, '调拨入库查询',     '查询调入本仓库的调拨单',             'atTransferInSearch'),
    (7, 709, '调拨出库查询',     '查询从本仓库调出的调拨单',           'atTransferOutSearch'),
    (7, 710, '进销存统计',       '统计进货、销售与库存',               'atIOSReport'),
    (8, 801, '现金收入',         '登记现金收入',                       'atCashIncome'),
    (8, 802, '现金支出',         '登记现金支出',                       'atCashOutgo'),
    (8, 803, '收支查询',         '查询现金收支',                       'atCashSearch')
  ) as f(grp, num, caption, hint, action);
